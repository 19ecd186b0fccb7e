// The pages' tests against the rig: the wizard as CWDoModal builds it (headless), over
// records that hold what the FTP pages find for one of the rig's accounts, and the
// checks that nothing stays on the server.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "netwizard/frame/tests/frametestsupport.h"
#include "netwizard/net/tests/testsupport.h"
#include "netwizard/pages/wizardpages.h"
#include "netwizard/probes/tests/probesupport.h"
#include "tests/rig/rigfixture.h"

namespace kor::netwizard::test {

inline std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The library's records and a sheet over every page, as CWDoModal builds them.
struct HeadlessWizard {
    explicit HeadlessWizard(int sslMode = 0) {
        options.sslMode = sslMode;
        options.dataDirectory = testing::HostDataDirectory();
    }
    void Start() {
        TestFileCache::StartWizardRun(options.dataDirectory);
        order = pages.Arrange(options.sslMode, options.brochureOnly, main, secure);
        sheet = std::make_unique<WizardController>(options, main, secure, order);
        sheet->SetView(&view);
        sheet->Start();
    }

    NetworkSettings main;
    NetworkSettings secure;
    WizardOptions options;
    WizardPages pages;
    std::vector<CVerificationPage*> order;
    RecordingSheet view;
    std::unique_ptr<WizardController> sheet;
};

// A rig account's settings as the proxy, FTP account and FTP directories pages leave
// them: caseName "" is the shop's own account (web root public_html/ at the site's
// root), else one of the rig's host cases, served at /~caseName/.
inline void FillAccount(NetworkSettings& r, const testrig::Rig& rig, const std::string& caseName,
                        const std::string& scheme = "http") {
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
inline void FillVerifiedAccount(NetworkSettings& r, const testrig::Rig& rig, const std::string& caseName,
                                const std::string& scheme = "http") {
    FillAccount(r, rig, caseName, scheme);
    r.m_strCgiBinUrl = r.m_strWebSiteUrl + "cgi-bin/";
    r.m_strPerlPath = "/usr/bin/perl";
    r.m_strCgiExtension = ".pl";
    r.m_strCgiPathFromCgiBinToCatalog = "../kcatalog/";
}

// The web root of an account on the rig's disk.
inline std::string WebRootOf(const testrig::Rig& rig, const std::string& caseName) {
    return caseName.empty() ? rig.www() : rig.dir() + "/cases/" + caseName + "/public_html";
}

// Every folder a test may have written into: the cgi-bin and catalog directories of
// all accounts. Each must be empty after a test.
inline std::vector<std::string> LeftOnTheServer(const testrig::Rig& rig) {
    std::vector<std::string> left;
    for (const char* name : {"", "unusualperl", "cgionly", "shortget", "nomd5", "moved"}) {
        for (const char* sub : {"/cgi-bin", "/kcatalog"})
            for (const std::string& file : FilesIn(WebRootOf(rig, name) + sub))
                left.push_back(WebRootOf(rig, name) + sub + "/" + file);
    }
    return left;
}

}  // namespace kor::netwizard::test
