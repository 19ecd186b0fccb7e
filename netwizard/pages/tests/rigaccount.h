// A rig account's settings as the proxy, FTP account and FTP directories pages leave
// them, for the pages' tests and the pass benchmark. Rig is anything that answers
// Get("NAME") with KOR_RIG_NAME and Port("NAME") with KOR_RIG_NAME_PORT.
#pragma once

#include <string>

#include "netwizard/api/networksettings.h"

namespace kor::netwizard::test {

// caseName "" is the shop's own account (web root public_html/ at the site's root),
// else one of the rig's host cases, served at /~caseName/.
template <class Rig>
void FillAccount(NetworkSettings& r, const Rig& rig, const std::string& caseName, const std::string& scheme = "http") {
    const std::string port = std::to_string(rig.Port(scheme == "https" ? "HTTPS" : "HTTP"));
    const std::string site = scheme + "://127.0.0.1:" + port + (caseName.empty() ? "/" : "/~" + caseName + "/");
    r.m_nHttpProxyMode = kProxyDirect;
    r.m_nFtpProxyMode = kProxyDirect;
    r.m_strFtpServerAddress = "127.0.0.1:" + std::to_string(rig.Port("FTP"));
    r.m_strFtpUserName = caseName.empty() ? rig.Get("SITE_USER") : "case_" + caseName;
    r.m_strFtpPassword = caseName.empty() ? rig.Get("SITE_PASSWORD") : rig.Get("CASE_PASSWORD");
    r.m_bPassiveFtp = true;
    r.m_strFtpLoginDirectory = "/";
    r.m_strFtpPathToCgiBin = "/public_html/cgi-bin/";
    r.m_strFtpAbsolutePathToCgiBin = "/public_html/cgi-bin/";
    r.m_strFtpPathFromCgiBinToWebRoot = "../";
    r.m_strFtpPathFromCgiBinToCatalog = "../kcatalog/";
    r.m_strFtpAbsolutePathToWebRoot = "/public_html/";
    r.m_strFtpAbsolutePathToCatalog = "/public_html/kcatalog/";
    r.m_strWebSiteUrl = site;
    r.m_strCatalogUrl = site + "kcatalog/";
}

// FillAccount and the values the web server pages prove on that account: the
// CGI-BIN address, Perl and the catalog path as the scripts see it.
template <class Rig>
void FillVerifiedAccount(NetworkSettings& r, const Rig& rig, const std::string& caseName,
                         const std::string& scheme = "http") {
    FillAccount(r, rig, caseName, scheme);
    r.m_strCgiBinUrl = r.m_strWebSiteUrl + "cgi-bin/";
    r.m_strPerlPath = "/usr/bin/perl";
    r.m_strCgiExtension = ".pl";
    r.m_strCgiPathFromCgiBinToCatalog = "../kcatalog/";
}

}  // namespace kor::netwizard::test
