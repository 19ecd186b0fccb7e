// wizard-serverpass: one automatic pass of the pages that prove the settings on the web
// server (web site address, CGI-BIN address, Perl, catalog path, script id, mail),
// headless, over the shop account of a running rig, as the FTP pages leave the records;
// with "whole", the whole wizard from what a shop owner knows (the FTP account, the web
// site address, the mail settings), its proxy, ISP, FTP account and FTP directories
// pages first (their test servers as the registry names them); with "whole-tls" the same
// with the account on the rig's FTP server that requires TLS (its CA trusted through
// KOR_CA_FILE), every login and data connection over TLS. It prints the pass's
// time and the values found; tests/rig/wizard-bench.sh counts the requests the servers
// saw.
//
//   wizard-serverpass RIG_ENV_FILE DATA_DIRECTORY [whole|whole-tls]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/pages/tests/rigaccount.h"
#include "netwizard/pages/wizardpages.h"

namespace {

using namespace kor::netwizard;

std::map<std::string, std::string> ReadEnv(const std::string& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        values[line.substr(0, eq)] = value;
    }
    return values;
}

// The rig's values as the account helpers ask for them.
struct EnvRig {
    std::map<std::string, std::string>& env;
    std::string Get(const std::string& name) const { return env["KOR_RIG_" + name]; }
    int Port(const std::string& name) const { return std::atoi(Get(name + "_PORT").c_str()); }
};

class QuietSheet : public SheetView {
public:
    void SetWizardButtons(int) override {}
    void ShowPage(CVerificationPage&) override {}
    void FocusControl(CVerificationPage&, int) override {}
    void EndModal(int) override {}
};

}  // namespace

int main(int argc, char** argv) {
    const bool overTls = argc == 4 && std::string(argv[3]) == "whole-tls";
    const bool whole = argc == 4 && (std::string(argv[3]) == "whole" || overTls);
    if (argc != 3 && !whole) {
        std::fprintf(stderr, "usage: wizard-serverpass RIG_ENV_FILE DATA_DIRECTORY [whole|whole-tls]\n");
        return 2;
    }
    auto env = ReadEnv(argv[1]);
    if (env["KOR_RIG_FTP_PORT"].empty() || env["KOR_RIG_HTTP_PORT"].empty() || env["KOR_RIG_SMTP_PORT"].empty()) {
        std::fprintf(stderr, "wizard-serverpass: %s names no rig with ftp, http and smtp\n", argv[1]);
        return 2;
    }
    NetworkSettings main, secure;
    NetworkSettings& r = main;
    test::FillAccount(r, EnvRig{env}, "");
    if (whole) {
        // Only what the owner knows; the pages find the rest.
        NetworkSettings known;
        known.m_strFtpServerAddress = r.m_strFtpServerAddress;
        known.m_strFtpUserName = r.m_strFtpUserName;
        known.m_strFtpPassword = r.m_strFtpPassword;
        known.m_strWebSiteUrl = r.m_strWebSiteUrl;
        r = known;
    }
    if (overTls) {
        if (env["KOR_RIG_FTPS_REQUIRED_PORT"].empty()) {
            std::fprintf(stderr, "wizard-serverpass: %s names no rig with ftptls\n", argv[1]);
            return 2;
        }
        r.m_strFtpServerAddress = "127.0.0.1:" + env["KOR_RIG_FTPS_REQUIRED_PORT"];
        r.m_nFtpTlsMode = kFtpTlsRequired;
        ::setenv("KOR_CA_FILE", env["KOR_RIG_FTPS_CA"].c_str(), 1);
    }
    r.m_nVendorMailFlag = 1;
    r.m_strEmailAddress = "shop@example.com";
    r.m_strSmtpServerAddress = "127.0.0.1:" + env["KOR_RIG_SMTP_PORT"];
    r.m_nSmtpAuthRequired = 1;
    r.m_strSmtpUserName = env["KOR_RIG_SMTP_USER"];
    r.m_strSmtpPassword = env["KOR_RIG_SMTP_PASSWORD"];

    WizardOptions options;
    options.dataDirectory = argv[2];
    WizardPages pages;
    std::vector<CVerificationPage*> order = pages.Arrange(0, false, main, secure);
    if (!whole)
        order = {&pages.introduction, &pages.webSite,     &pages.cgiBinUrl, &pages.perl,
                 &pages.catalogPath,  &pages.cgiScriptId, &pages.mail,      &pages.review};
    WizardController sheet(options, main, secure, order);
    QuietSheet view;
    sheet.SetView(&view);
    sheet.Start();
    sheet.SetConfigureNewSettings(false);  // the host's records are kept
    pages.introduction.Control(CIntroductionPage::IDC_CONFIGURE_NEW)->checked = false;

    const auto start = std::chrono::steady_clock::now();
    sheet.PressNext();  // the pass stops on the script id page, which always asks
    sheet.PressNext();  // the mail test
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int stopped = sheet.Current() ? sheet.Current()->PageId() : 0;
    // The wizard's own share of the time: what this process spent on the processor.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("OwnCpuSeconds=%.3f\n", cpu);
    std::printf("ReachedPage=%d\nSeconds=%.3f\nFtpPathToCgiBin=%s\nWebSiteUrl=%s\nCgiBinUrl=%s\nPerlPath=%s\n"
                "CgiExtension=%s\nCgiPathFromCgiBinToCatalog=%s\n",
                stopped, seconds, r.m_strFtpPathToCgiBin.c_str(), r.m_strWebSiteUrl.c_str(), r.m_strCgiBinUrl.c_str(),
                r.m_strPerlPath.c_str(), r.m_strCgiExtension.c_str(), r.m_strCgiPathFromCgiBinToCatalog.c_str());
    return stopped == CFinalPage::IDD ? 0 : 1;
}
