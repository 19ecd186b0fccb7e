// The proxy page against the rig: the test servers reached directly, through the
// system's proxy (squid with and without a login, the FTP proxy), and not at all
// without the proxy the user names; then the ISP step that the pass crosses.
#include <gtest/gtest.h>

#include "netwizard/pages/tests/pagesrig.h"

namespace kor::netwizard {
namespace {

using test::PageSandbox;
using test::PagesWizard;

// RigTest is parameterised on this comma-separated list of the rig servers this fixture needs: the
// FTP and HTTP test servers, the proxies and "outside".
struct ProxyServers { static constexpr const char* kServers = "ftp,http,proxy,outside"; };
class ProxyPageRigTest : public testrig::RigTest<ProxyServers> {
protected:
    // The proxies as the system's settings name them.
    std::string SystemProxies(uint16_t httpProxyPort) {
        return "http=127.0.0.1:" + std::to_string(httpProxyPort) + ";ftp=127.0.0.1:" + rig().Get("FTP_PROXY_PORT");
    }
    // True if at least one listed control is enabled, so EXPECT_FALSE on it means every listed
    // radio is disabled. An empty list gives false.
    static bool RadiosEnabled(CProxyPage& page, std::initializer_list<int> ids) {
        bool any = false;
        for (int id : ids) any = any || page.Control(id)->enabled;
        return any;
    }
};

// Direct access: the pass goes over the proxy page and the ISP step to the FTP account
// page, which has nothing to log in with yet.
TEST_F(ProxyPageRigTest, DirectAccessIsFoundAndThePassGoesOnToTheFtpAccount) {
    // The box's log collects the message boxes and prompts the pages raise; a fresh one keeps the
    // log to this test.
    PageSandbox box;
    // Points the wizard's test servers at the rig's own servers, so a direct connection can reach
    // them.
    test::TestServersOnTheRig(rig());
    PagesWizard w;
    w.main.m_strCgiBinUrl = "http://www.example.com/cgi-bin/";  // the host's settings, not a fresh start
    // A proxy named before that no longer answers: Verify fails, Derive looks afresh.
    w.main.m_nHttpProxyMode = kProxyNamed;
    w.main.m_strHttpProxyServerAddress = "127.0.0.1";
    w.main.m_nHttpProxyPort = 1;
    // An ISP name held from before; crossing the ISP step must clear it, as checked below.
    w.main.m_strIspName = "Old ISP";
    w.Start();
    // A single Next runs the automatic pass. It crosses the proxy page and the ISP step and stops
    // on the FTP account page, which has no login to go on.
    w.sheet->PressNext();
    EXPECT_EQ(w.Current(), CFtpServerPage::IDD);
    CProxyPage& page = w.pages->proxy;
    EXPECT_TRUE(page.FtpWorks() && page.HttpWorks());
    // Both records are checked, so the derived direct modes must reach the secure record as well
    // as the main one.
    for (NetworkSettings* record : {&w.main, &w.secure}) {
        EXPECT_EQ(record->m_nHttpProxyMode, kProxyDirect);
        EXPECT_EQ(record->m_nFtpProxyMode, kProxyDirect);
    }
    EXPECT_EQ(w.main.m_strIspName, "") << "a pass over the ISP step forgets the ISP";
    // The progress lines follow the steps the pass ran. Index 0 is the proxy step and index 1 the
    // ISP download, and both must be ticked. The size is asserted before indexing.
    const auto& lines = w.sheet->Progress().Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].caption, "Download ISP Configuration File...");
    EXPECT_TRUE(lines[0].iconShown && lines[1].iconShown) << "proxy and ISP lines ticked";

    // With "Confirm Each Setting" the pass stops on the proxy page, and Next there
    // goes over the ISP step to the FTP account page.
    w.sheet->PressBack();
    ASSERT_EQ(w.Current(), 129);
    // Setting checked and then calling OnControlChanged stands for the user's click; the page
    // learns of the change only through the call.
    w.pages->introduction.Control(CIntroductionPage::IDC_CONFIRM_EACH)->checked = true;
    w.pages->introduction.OnControlChanged(CIntroductionPage::IDC_CONFIRM_EACH);
    // With confirmation on, Next stops on the proxy page instead of running past it.
    w.sheet->PressNext();
    ASSERT_EQ(w.Current(), CProxyPage::IDD);
    // Next from the proxy page crosses the ISP step again and lands on the FTP account page.
    w.sheet->PressNext();
    EXPECT_EQ(w.Current(), CFtpServerPage::IDD);
    // Back to the proxy page; EnsureInitialised and OnSetActive rebuild its controls, so their
    // enabled states follow the derived direct result.
    w.sheet->PressBack();
    page.EnsureInitialised();
    page.OnSetActive();
    EXPECT_FALSE(RadiosEnabled(page, {CProxyPage::IDC_HTTP_NONE, CProxyPage::IDC_HTTP_DEFAULT,
                                      CProxyPage::IDC_HTTP_PROXY, CProxyPage::IDC_FTP_NONE,
                                      CProxyPage::IDC_FTP_DEFAULT, CProxyPage::IDC_FTP_PROXY}))
        << "protocols that work without a proxy offer no choice";
}

// Each case points the system proxy setting at one squid port. Derive must find that proxy for
// both protocols, and the log must show a login prompt only where squid asks for one.
TEST_F(ProxyPageRigTest, TheSystemsProxyIsFound) {
    const struct {
        const char* name;
        const char* httpProxy;  // which squid port
        std::string answers;    // the user's answer to squid's login
        bool asked;
    } cases[] = {
        {"squid without a login", "PROXY_OPEN", "", false},
        {"squid wanting a login", "PROXY", "login:" + rig().Get("PROXY_USER") + ":" + rig().Get("PROXY_PASSWORD"),
         true},
    };
    for (const auto& c : cases) {
        // The case's answers go to the sandbox, so squid's login prompt is answered with the rig's
        // proxy user and password.
        PageSandbox box(c.answers);
        // The test servers are set to ones that, per the comment on the next test, cannot be
        // reached without a proxy, so Derive can succeed only through the system's proxy.
        test::TestServersOutside(rig());
        // c.httpProxy is the rig name of the squid to use, PROXY_OPEN or PROXY, turned into its
        // port here.
        test::SetSystemProxy(SystemProxies(rig().Port(c.httpProxy)));
        PagesWizard w;
        w.Start();
        CProxyPage& page = w.pages->proxy;
        EXPECT_TRUE(page.Derive()) << c.name << "\n" << box.Log();
        // Preconfigured means the system's setting is used; the secure record's FTP mode must
        // match the main one.
        EXPECT_EQ(w.main.m_nHttpProxyMode, kProxyPreconfigured) << c.name;
        EXPECT_EQ(w.main.m_nFtpProxyMode, kProxyPreconfigured) << c.name;
        EXPECT_EQ(w.secure.m_nFtpProxyMode, kProxyPreconfigured) << c.name;
        // Turns "a login prompt is in the log" into a bool that must equal asked, so the open
        // squid must never prompt.
        EXPECT_EQ(box.Log().find("login\tProxy Authentication") != std::string::npos, c.asked) << c.name;
    }
}

// Without a proxy in the system's settings the outside cannot be reached: the page is
// left on "Proxy" for both protocols, with the proxies named before.
TEST_F(ProxyPageRigTest, NoWayOutWithoutTheNamedProxyThenPassesWithIt) {
    for (int sslMode : {1, 2}) {  // the secure pages open their sessions through the secure record
        SCOPED_TRACE(sslMode);
        PageSandbox box;
        test::TestServersOutside(rig());
        PagesWizard w(sslMode);
        NetworkSettings& r = w.main;
        // The named proxies are set before Start so the page reads them: the login-wanting squid
        // with its credentials, and the FTP proxy with a gateway user.
        r.m_strHttpProxyServerAddress = "127.0.0.1";
        r.m_nHttpProxyPort = rig().Port("PROXY");
        r.m_strHttpProxyUserName = rig().Get("PROXY_USER");
        r.m_strHttpProxyPassword = rig().Get("PROXY_PASSWORD");
        r.m_strFtpProxyServerAddress = "127.0.0.1";
        r.m_nFtpProxyPort = static_cast<uint16_t>(std::stoi(rig().Get("FTP_PROXY_PORT")));
        r.m_strFtpProxyUserName = "gateway";
        // A copy of the record before Derive; each named field is compared against it after the
        // failed tries.
        const NetworkSettings before = r;
        w.Start();
        CProxyPage& page = w.pages->proxy;
        // Neither a direct connection nor a system proxy reaches the outside, so Derive fails and
        // both modes must be left on Named.
        EXPECT_FALSE(page.Derive());
        EXPECT_EQ(r.m_nHttpProxyMode, kProxyNamed);
        EXPECT_EQ(r.m_nFtpProxyMode, kProxyNamed);
        EXPECT_EQ(r.m_strHttpProxyServerAddress, before.m_strHttpProxyServerAddress) << "the tries' blanks are undone";
        EXPECT_EQ(r.m_nHttpProxyPort, before.m_nHttpProxyPort);
        EXPECT_EQ(r.m_strHttpProxyPassword, before.m_strHttpProxyPassword);
        EXPECT_EQ(r.m_strFtpProxyServerAddress, before.m_strFtpProxyServerAddress);
        EXPECT_EQ(r.m_nFtpProxyPort, before.m_nFtpProxyPort);
        EXPECT_EQ(r.m_strFtpProxyUserName, "gateway");

        // Once shown, the page must enable the FTP proxy's server field and, because the protocol
        // needs a proxy, also offer the None radio.
        page.EnsureInitialised();
        page.OnSetActive();
        EXPECT_TRUE(page.Control(CProxyPage::IDC_FTP_SERVER)->enabled);
        EXPECT_TRUE(page.Control(CProxyPage::IDC_HTTP_NONE)->enabled) << "a protocol that needs a proxy offers the choice";
        // Back and Next are both on: every named proxy already has a server and a port.
        EXPECT_EQ(w.view.buttons, kWizBack | kWizNext);
        // Copies the controls back into the record before Verify runs over it.
        ASSERT_TRUE(page.UpdateData(true));
        // With the named proxies the outside is reached, so Verify passes without any message box.
        EXPECT_TRUE(page.Verify(false)) << box.Log();
        EXPECT_EQ(box.Log().find("box\t"), std::string::npos) << box.Log();
        // The secure record must end with the same named mode and ports as the main one.
        for (NetworkSettings* record : {&w.main, &w.secure}) {
            EXPECT_EQ(record->m_nHttpProxyMode, kProxyNamed);
            EXPECT_EQ(record->m_nHttpProxyPort, before.m_nHttpProxyPort);
            EXPECT_EQ(record->m_nFtpProxyPort, before.m_nFtpProxyPort);
        }
    }
}

// With no system proxy, Derive fails and leaves HTTP on Proxy. Next stays off until each protocol
// set to Proxy has both a server and a port, or is switched to None.
TEST_F(ProxyPageRigTest, NextWaitsForServerAndPortOfEveryNamedProxy) {
    PageSandbox box;
    test::TestServersOutside(rig());
    PagesWizard w;
    w.Start();
    CProxyPage& page = w.pages->proxy;
    EXPECT_FALSE(page.Derive());
    page.EnsureInitialised();
    page.OnSetActive();
    EXPECT_TRUE(page.Control(CProxyPage::IDC_HTTP_PROXY)->checked);
    // Only Back: the HTTP proxy's server and port are still empty.
    EXPECT_EQ(w.view.buttons, kWizBack);
    w.Type(page, CProxyPage::IDC_HTTP_SERVER, "127.0.0.1");
    w.Type(page, CProxyPage::IDC_HTTP_PORT, rig().Get("PROXY_OPEN_PORT"));
    EXPECT_EQ(w.view.buttons, kWizBack) << "the FTP proxy is not named yet";
    // None for FTP disables its server field and completes the page, so Next comes on.
    w.Choose(page, CProxyPage::IDC_FTP_NONE);
    EXPECT_FALSE(page.Control(CProxyPage::IDC_FTP_SERVER)->enabled);
    EXPECT_EQ(w.view.buttons, kWizBack | kWizNext);
}

// Each case fills the shown page and expects three things: Verify fails, the given message is
// logged, and focus moves to the control the message concerns.
TEST_F(ProxyPageRigTest, VerifyNamesWhatIsWrong) {
    // The port of the squid that wants a login, used by the last case with no credentials given.
    const std::string squidWithLogin = rig().Get("PROXY_PORT");
    const struct {
        const char* name;
        std::string httpServer, httpPort, ftpServer;
        const char* message;
        int focus;
    } cases[] = {
        {"a name that cannot be a host name", "proxy_lan", "3128", "", "\"proxy_lan\" is an invalid server name.",
         CProxyPage::IDC_HTTP_SERVER},
        {"an HTTP proxy that does not resolve", "no-such-proxy.invalid", "3128", "",
         "Error verifying the proxy server address \"no-such-proxy.invalid\".", CProxyPage::IDC_HTTP_SERVER},
        {"an FTP proxy that does not resolve", "", "", "no-such-proxy.invalid",
         "Error verifying the proxy server address \"no-such-proxy.invalid\".", CProxyPage::IDC_FTP_SERVER},
        {"a proxy that wants a login nobody gives", "127.0.0.1", squidWithLogin, "",
         "The wizard is unable to establish a connection to the Internet.  Please tell the wizard about your proxy "
         "setup.  The last error was:\r\nAn error occurred sending the HTTP request.",
         CProxyPage::IDC_HTTP_NONE},
    };
    for (const auto& c : cases) {
        PageSandbox box;
        test::TestServersOnTheRig(rig());
        PagesWizard w;
        w.Start();
        CProxyPage& page = w.pages->proxy;
        page.EnsureInitialised();
        // An empty httpServer leaves HTTP as the page set it; only a case with a value chooses
        // Proxy and types server and port.
        if (!c.httpServer.empty()) {
            w.Choose(page, CProxyPage::IDC_HTTP_PROXY);
            w.Type(page, CProxyPage::IDC_HTTP_SERVER, c.httpServer);
            w.Type(page, CProxyPage::IDC_HTTP_PORT, c.httpPort);
        }
        if (!c.ftpServer.empty()) {
            w.Choose(page, CProxyPage::IDC_FTP_PROXY);
            w.Type(page, CProxyPage::IDC_FTP_SERVER, c.ftpServer);
            // The FTP port is fixed at 21; only the server name drives the resolve failure.
            w.Type(page, CProxyPage::IDC_FTP_PORT, "21");
        }
        // UpdateData must succeed for every case, so each failure comes from Verify and not from
        // reading the fields.
        ASSERT_TRUE(page.UpdateData(true)) << c.name;
        EXPECT_FALSE(page.Verify(false)) << c.name;
        const std::string log = box.Log();
        // The message is escaped before the search because the log holds it escaped; the last
        // case's message contains \r\n.
        EXPECT_NE(log.find(test::Escaped(c.message)), std::string::npos) << c.name << "\n" << log;
        // The login case focuses IDC_HTTP_NONE, the proxy choice, rather than a text field.
        EXPECT_EQ(page.FocusControl(), c.focus) << c.name;
    }
}

}  // namespace
}  // namespace kor::netwizard
