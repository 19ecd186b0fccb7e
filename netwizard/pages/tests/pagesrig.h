// The wizard's pages against the rig's shared host: a private registry and scripted
// boxes, the proxy page's test servers, the rig's FTP accounts with their web sites,
// a sheet over every page, and what test files are left on the server.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netwizard/frame/tests/frametestsupport.h"
#include "netwizard/net/tests/testsupport.h"
#include "netwizard/pages/proxytestservers.h"
#include "netwizard/pages/wizardpages.h"
#include "netwizard/probes/pagevariables.h"
#include "platform/registry.h"
#include "platform/uiport.h"
#include "tests/rig/rigfixture.h"

namespace kor::netwizard::test {

// Scripted boxes (answers in order) and an empty registry of our own, with no proxy
// from the environment, for the lifetime of the object.
class PageSandbox : public ScriptedUi {
public:
    explicit PageSandbox(const std::string& answers = "", const std::string& progressCancels = "")
        : ScriptedUi(answers, progressCancels) {
        char dir[] = "/tmp/kor-pages-XXXXXX";
        m_dir = ::mkdtemp(dir) ? dir : "/tmp";
        ::setenv("KOR_REGISTRY", (m_dir + "/registry.reg").c_str(), 1);
        testing::UseRigOutboundHttpServer();
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY",
                              "no_proxy", "NO_PROXY"})
            ::unsetenv(v);
    }
    ~PageSandbox() {
        ::unsetenv("KOR_REGISTRY");
        ::unlink((m_dir + "/registry.reg").c_str());
        ::unlink((m_dir + "/registry.reg.lock").c_str());
        ::rmdir(m_dir.c_str());
    }

private:
    std::string m_dir;
};

// The proxy page's test servers ("" leaves the rest of the five unused).
inline void SetTestServers(const std::vector<std::string>& ftp, const std::vector<std::string>& http) {
    reg::Hive hive;
    for (int i = 0; i < kProxyTestServerCount; ++i) {
        const std::string n = std::to_string(i + 1);
        const size_t at = static_cast<size_t>(i);
        (void)hive.SetString(reg::Root::LocalMachine, kWizardSettingsKey, "FtpTestServer" + n,
                             at < ftp.size() ? ftp[at] : "");
        (void)hive.SetString(reg::Root::LocalMachine, kWizardSettingsKey, "HttpTestServer" + n,
                             at < http.size() ? http[at] : "");
    }
}

// The system's proxy settings as the browser settings keep them.
inline void SetSystemProxy(const std::string& text, bool enabled = true) {
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    reg::Hive hive;
    (void)hive.SetString(reg::Root::CurrentUser, key, "ProxyServer", text);
    (void)hive.SetDword(reg::Root::CurrentUser, key, "ProxyEnable", enabled ? 1 : 0);
}

// A text as the scripted boxes' log writes it (CR, LF, TAB and backslash escaped).
inline std::string Escaped(const std::string& text) { return kor::ui::LogEscape(text); }

inline std::string Local(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// The rig's own anonymous FTP server and web site: reachable directly.
inline void TestServersOnTheRig(const testrig::Rig& rig) {
    SetTestServers({Local(rig.Port("FTP"))}, {Local(rig.Port("HTTP"))});
}

// The outside's: "localhost:PORT" resolves here, but only the proxies get there.
inline void TestServersOutside(const testrig::Rig& rig) {
    SetTestServers({"localhost:" + rig.Get("OUTSIDE_FTP_PORT")}, {"localhost:" + rig.Get("OUTSIDE_HTTP_PORT")});
}

// The rig's FTP accounts, by the name of their variables (SITE, WWW, CATALOG, ...).
struct RigAccount {
    std::string user, password, webSite;
};

inline RigAccount AccountOf(const testrig::Rig& rig, const std::string& name) {
    RigAccount a{rig.Get(name + "_USER"), rig.Get(name + "_PASSWORD"), {}};
    if (name == "SITE")
        a.webSite = "http://" + Local(rig.Port("HTTP")) + "/";
    else if (name == "WWW")
        a.webSite = "http://" + Local(rig.Port("WWW_HTTP")) + "/";
    else
        a.webSite = "http://" + Local(rig.Port("USERS_HTTP")) + "/~" + a.user + "/";
    return a;
}

// The account's host, user and password in the record (and its web site address when
// withWebSite), the rest as a fresh record has it.
inline void UseAccount(NetworkSettings& record, const testrig::Rig& rig, const std::string& name,
                       bool withWebSite = true) {
    const RigAccount a = AccountOf(rig, name);
    record.m_strFtpServerAddress = Local(rig.Port("FTP"));
    record.m_strFtpUserName = a.user;
    record.m_strFtpPassword = a.password;
    if (withWebSite) record.m_strWebSiteUrl = a.webSite;
}

// The wizard's data folder as the build puts it beside storlane-host.
inline std::string HostDataDirectory() {
    const char* bin = std::getenv("KOR_BIN_DIR");
    return std::string(bin ? bin : ".") + "/../share/storlane/wizard-data";
}

// Every page over the two records and a sheet over them, as CWDoModal builds them.
struct PagesWizard {
    explicit PagesWizard(int sslMode = 0, bool brochureOnly = false) {
        options.sslMode = sslMode;
        options.brochureOnly = brochureOnly;
        options.dataDirectory = HostDataDirectory();
    }
    void Start() {
        order = pages->Arrange(options.sslMode, options.brochureOnly, main, secure);
        sheet = std::make_unique<WizardController>(options, main, secure, order);
        sheet->SetView(&view);
        sheet->Start();
    }
    // Ends the sheet and the pages (which clean up the server), as the window's end does.
    void Close() {
        sheet.reset();
        pages.reset();
    }
    int Current() const { return sheet->Current() ? sheet->Current()->PageId() : 0; }
    void Choose(CVerificationPage& page, int controlId) {
        const int group = page.Control(controlId)->radioGroup;
        for (PageControl& c : page.Controls())
            if (c.kind == ControlKind::Radio && c.radioGroup == group) c.checked = (c.id == controlId);
        page.OnControlChanged(controlId);
    }
    void Type(CVerificationPage& page, int controlId, const std::string& text) {
        page.Control(controlId)->value = text;
        page.OnControlChanged(controlId);
    }

    NetworkSettings main;
    NetworkSettings secure;
    WizardOptions options;
    std::unique_ptr<WizardPages> pages = std::make_unique<WizardPages>();
    std::vector<CVerificationPage*> order;
    RecordingSheet view;
    std::unique_ptr<WizardController> sheet;
};

// The test files (and test folders) below dir: names starting with "Korvane" and the
// catalog check's "COM" folder. Empty when nothing was left behind.
inline std::vector<std::string> LeftTestFiles(const std::string& dir) {
    std::vector<std::string> left;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return left;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        if (name.rfind("Korvane", 0) == 0 || name == "COM") left.push_back(path);
        if (e->d_type == DT_DIR) {
            for (std::string& deeper : LeftTestFiles(path)) left.push_back(std::move(deeper));
        }
    }
    ::closedir(d);
    return left;
}

}  // namespace kor::netwizard::test
