// The proxy page: its controls, their exchange with both records, and the tries
// through which it finds a way to the Internet.
#include "netwizard/pages/proxypage.h"

#include <cerrno>

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/waitdialog.h"
#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/pages/proxytestservers.h"

namespace kor::netwizard {

namespace {

// The control ids of one protocol's group. radioGroup keeps the two sets of radio buttons apart,
// so choosing in one set leaves the other alone.
struct ProxyControls {
    int frame;
    const char* frameText;
    const char* prefix;  // object names: HttpProxy..., FtpProxy...
    int none, preset, named, server, port, user, password;
    int radioGroup;
};

// HTTP uses radio group 1 and FTP uses group 2. The "HttpProxy" and "FtpProxy" prefixes become the
// start of every control name built for that protocol.
constexpr ProxyControls kHttp{CProxyPage::IDC_HTTP_FRAME, "HTTP Proxy", "HttpProxy",
                              CProxyPage::IDC_HTTP_NONE, CProxyPage::IDC_HTTP_DEFAULT, CProxyPage::IDC_HTTP_PROXY,
                              CProxyPage::IDC_HTTP_SERVER, CProxyPage::IDC_HTTP_PORT, CProxyPage::IDC_HTTP_USER,
                              CProxyPage::IDC_HTTP_PASSWORD, 1};
constexpr ProxyControls kFtp{CProxyPage::IDC_FTP_FRAME, "FTP Proxy", "FtpProxy",
                             CProxyPage::IDC_FTP_NONE, CProxyPage::IDC_FTP_DEFAULT, CProxyPage::IDC_FTP_PROXY,
                             CProxyPage::IDC_FTP_SERVER, CProxyPage::IDC_FTP_PORT, CProxyPage::IDC_FTP_USER,
                             CProxyPage::IDC_FTP_PASSWORD, 2};

// Verify's tried lambda fills the %s with the error text of the last server tried.
constexpr const char* kNoWayOut =
    "The wizard is unable to establish a connection to the Internet.  Please tell the wizard about your proxy "
    "setup.  The last error was:\r\n%s";

// A record's proxy values for one protocol.
struct ProxyValues {
    // One of kProxyDirect, kProxyPreconfigured or kProxyNamed, as mapped from the radio buttons by
    // ModeFromChoice.
    int mode;
    std::string server;
    uint16_t port;
    std::string user, password;
};

// Copies the record's five FTP proxy fields. FindFtpAccess takes this copy before its tries
// overwrite the fields, so it can put them back afterwards.
ProxyValues FtpValues(const NetworkSettings& r) {
    return {r.m_nFtpProxyMode, r.m_strFtpProxyServerAddress, r.m_nFtpProxyPort, r.m_strFtpProxyUserName,
            r.m_strFtpProxyPassword};
}

ProxyValues HttpValues(const NetworkSettings& r) {
    return {r.m_nHttpProxyMode, r.m_strHttpProxyServerAddress, r.m_nHttpProxyPort, r.m_strHttpProxyUserName,
            r.m_strHttpProxyPassword};
}

// Writes all five fields back. TestFtpAccess relies on this to put the values under test into the
// record before it builds the ProxySession on it.
void SetFtpValues(NetworkSettings& r, const ProxyValues& v) {
    r.m_nFtpProxyMode = v.mode;
    r.m_strFtpProxyServerAddress = v.server;
    r.m_nFtpProxyPort = v.port;
    r.m_strFtpProxyUserName = v.user;
    r.m_strFtpProxyPassword = v.password;
}

void SetHttpValues(NetworkSettings& r, const ProxyValues& v) {
    r.m_nHttpProxyMode = v.mode;
    r.m_strHttpProxyServerAddress = v.server;
    r.m_nHttpProxyPort = v.port;
    r.m_strHttpProxyUserName = v.user;
    r.m_strHttpProxyPassword = v.password;
}

// The secure pages open their sessions through the secure record: whatever the
// tries leave in the main record's proxy fields goes there too.
struct SecureProxyMirror {
    // The record Settings() returns, which the page's controls and tests use.
    NetworkSettings& main;
    NetworkSettings* secure;
    // Runs when the mirror leaves scope, so every return path of Derive and Verify still copies
    // the proxy fields. Nothing is copied when there is no secure record or when it is the main
    // record itself.
    ~SecureProxyMirror() {
        if (secure && secure != &main) CopyProxyFields(main, *secure);
    }
};

// The server part of a test server's "host" or "host:port" resolves; false with the
// resolver's message.
bool TestServerResolves(const ServerAddress& server, std::string& errorText) {
    // The lookup's code is not used; only its message goes into errorText. The callers skip an
    // unresolved server and try the next one, so this text stays as the error only if no later
    // server overwrites it.
    int code = 0;
    std::string message;
    if (CNetworkUtils::CheckHostName(server.host, code, message)) return true;
    errorText = "Looking up the test server \"" + server.host + "\" failed: " + message;
    return false;
}

}  // namespace

// Five steps because Derive's progress reaches position 4. If FTP needs both tries, nextStep
// becomes 3 and HTTP's second try reports 3 + 1.
CProxyPage::CProxyPage() : CVerificationPage(IDD, true, "Proxy/Firewall Configuration") {
    m_nGroupId = 1;
    SetGroupCaption(-1, "Proxy Setup...");
    m_nStepCount = 5;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    // Builds the same set of controls for each protocol, naming each one prefix + field, for
    // example "HttpProxyServerAddress" or "FtpProxyPort".
    for (const ProxyControls& p : {kHttp, kFtp}) {
        const std::string prefix = p.prefix;
        AddControl(ControlKind::GroupFrame, p.frame, prefix + "Frame", p.frameText);
        // The radio order None, Default, Proxy matches the indices 0, 1 and 2 used by
        // ChoiceFromMode and ModeFromChoice.
        const struct { int id; const char* name; const char* text; } radios[] = {
            {p.none, "None", "&None"}, {p.preset, "Default", "&Default"}, {p.named, "Named", "&Proxy"}};
        for (const auto& r : radios) {
            PageControl& radio = AddControl(ControlKind::Radio, r.id, prefix + r.name, r.text);
            radio.frame = p.frame;
            radio.radioGroup = p.radioGroup;
        }
        // The port field takes up to five digits, enough for 65535. The password field has no
        // field kind because it goes through AddPassword.
        const struct { int id; const char* name; const char* label; int max; int kind; bool password; } fields[] = {
            {p.server, "ServerAddress", "Server:", 255, kFieldHostName, false},
            {p.port, "Port", "Port:", 5, kFieldDigits, false},
            {p.user, "UserName", "User Name:", 255, kFieldPlain, false},
            {p.password, "Password", "Password:", 255, kFieldPlain, true},
        };
        for (const auto& f : fields) {
            // Each field gets a label with no id and no name, placed in the protocol's frame like
            // the edit field.
            AddControl(ControlKind::Label, -1, {}, f.label).frame = p.frame;
            PageControl& edit = f.password ? AddPassword(f.id, prefix + f.name, f.max)
                                           : AddEdit(f.id, prefix + f.name, f.max, f.kind);
            edit.frame = p.frame;
        }
    }
}

bool CProxyPage::OnInitDialog() {
    return InitPage("Please tell the wizard about your proxy configuration.", IDC_DESCRIPTION);
}

// The enabled state and the Next button are set again from the values present when the page
// becomes active.
void CProxyPage::OnSetActive() {
    CVerificationPage::OnSetActive();
    UpdateControls();
}

// Only the radio buttons and the server and port fields can change what is enabled or whether Next
// is offered. User name and password changes are ignored here.
void CProxyPage::OnControlChanged(int controlId) {
    switch (controlId) {
    case IDC_HTTP_NONE:
    case IDC_HTTP_DEFAULT:
    case IDC_HTTP_PROXY:
    case IDC_FTP_NONE:
    case IDC_FTP_DEFAULT:
    case IDC_FTP_PROXY:
    case IDC_HTTP_SERVER:
    case IDC_FTP_SERVER:
    case IDC_HTTP_PORT:
    case IDC_FTP_PORT:
        UpdateControls();
        break;
    default:
        break;
    }
}

// The works flags come from the last Derive. A protocol that worked without a named proxy keeps
// its radio buttons greyed.
void CProxyPage::UpdateControls() {
    bool nextAllowed = true;
    for (const ProxyControls& p : {kHttp, kFtp}) {
        const bool named = Control(p.named)->checked;
        const bool works = p.frame == IDC_HTTP_FRAME ? m_bHttpWorks : m_bFtpWorks;
        for (int id : {p.server, p.port, p.user, p.password}) EnableControl(id, named);
        for (int id : {p.none, p.preset, p.named}) EnableControl(id, !works);
        // For example, HTTP set to Proxy with a server but an empty port offers only Back,
        // whatever the FTP group shows.
        if (named && (Control(p.server)->value.empty() || Control(p.port)->value.empty())) nextAllowed = false;
    }
    SetWizardButtons(nextAllowed ? (kWizBack | kWizNext) : kWizBack);
    UpdateView();
}

// ---- The tests ----------------------------------------------------------------------

bool CProxyPage::TestFtpAccess(int mode, const std::string& server, uint16_t port, const std::string& user,
                               const std::string& password, std::string& errorText) {
    // The values stay in the main record after the test, whether it succeeds or fails.
    // FindFtpAccess restores its saved copy when neither of its tries works.
    NetworkSettings& r = Settings();
    SetFtpValues(r, {mode, server, port, user, password});
    ProxySession proxy(r);
    SessionPtr session;
    if (!proxy.OpenFtpSession(session)) {
        errorText = ErrorTextOf(proxy.lastError());
        return false;
    }
    // Public anonymous servers: no account of the shop's, so no TLS to ask them for.
    session->SetFtpTls({});
    // The server list is read from the registry again on each call.
    const ProxyTestServers servers = LoadProxyTestServers();
    for (const std::string& name : servers.ftp) {
        if (Progress().IsCancelled()) return false;
        // A name without ":port" uses port 21.
        const ServerAddress address = SplitServerAddress(name, 21);
        if (!TestServerResolves(address, errorText)) continue;
        auto connection = session->ConnectFtp(address.host, address.port, "anonymous", servers.anonymousPassword,
                                              false);
        if (connection) return true;  // the connection closes as it goes
        // A failed login keeps its error and the loop moves on. After the last server, this error
        // is what the caller sees.
        errorText = ErrorTextOf(connection.error());
    }
    return false;
}

bool CProxyPage::TestHttpAccess(int mode, const std::string& server, uint16_t port, const std::string& user,
                                const std::string& password, std::string& errorText) {
    // Like the FTP test, this leaves the tried values in the record's HTTP proxy fields.
    NetworkSettings& r = Settings();
    SetHttpValues(r, {mode, server, port, user, password});
    ProxySession proxy(r);
    SessionPtr session;
    if (!proxy.OpenHttpSession(session)) {
        errorText = ErrorTextOf(proxy.lastError());
        return false;
    }
    for (const std::string& name : LoadProxyTestServers().http) {
        if (Progress().IsCancelled()) return false;
        // A name without ":port" uses port 80.
        const ServerAddress address = SplitServerAddress(name, 80);
        if (!TestServerResolves(address, errorText)) continue;
        std::unique_ptr<inet::HttpConnection> connection = session->ConnectHttp(address.host, address.port);
        // The request is HEAD / with inet::kFlagReload. The proxy credentials come from the
        // ProxySession built on the record.
        auto request = proxy.OpenRequest(*connection, "HEAD", "/", inet::kFlagReload);
        if (!proxy.SendRequestWithProxyAuth(*connection, *request, {}, {}, false)) {
            // When the proxy session recorded no error code, a generic message takes its place.
            errorText = proxy.lastError().code != 0 ? ErrorTextOf(proxy.lastError())
                                                    : "An error occurred sending the HTTP request.";
            continue;
        }
        auto status = request->StatusCode();
        // With no status code, the errno text becomes the error.
        if (!status) {
            errorText = CNetworkUtils::SystemErrorText(errno);
            continue;
        }
        // Only 200 counts as reaching the server. A 301, for example, gives "The test server
        // returned an error. Code = 301  " followed by the status text, and the next server is
        // tried.
        if (*status == 200) return true;
        errorText = FillText("The test server returned an error. Code = %u  ", {std::to_string(*status)}) +
                    request->StatusText().value_or(std::string());
    }
    return false;
}

// ---- Derive and Verify ----------------------------------------------------------------

bool CProxyPage::FindFtpAccess(int& nextStep) {
    NetworkSettings& r = Settings();
    // Saved before the tries blank the server, user and password.
    const ProxyValues before = FtpValues(r);
    std::string error;
    // nextStep tells Derive where the HTTP tries start on the progress bar: 2 when direct FTP
    // works, 3 once the preconfigured try has begun.
    nextStep = 2;
    if (TestFtpAccess(kProxyDirect, {}, 21, {}, {}, error)) return true;
    nextStep = 3;
    // A true return from SetProgress stops the search with false, before the second try.
    if (Progress().SetProgress(2, 0)) return false;
    if (TestFtpAccess(kProxyPreconfigured, {}, 21, {}, {}, error)) return true;
    // The tries blanked the proxy the user may have named: it is the one to offer.
    SetFtpValues(r, before);
    // The user's earlier values come back, but the mode is forced to Proxy so the page asks for a
    // named proxy.
    r.m_nFtpProxyMode = kProxyNamed;
    return false;
}

// nextStep is where FTP's tries left the bar. HTTP's second try reports one position further.
bool CProxyPage::FindHttpAccess(int nextStep) {
    NetworkSettings& r = Settings();
    const ProxyValues before = HttpValues(r);
    std::string error;
    if (TestHttpAccess(kProxyDirect, {}, 80, {}, {}, error)) return true;
    if (Progress().SetProgress(nextStep + 1, 0)) return false;
    if (TestHttpAccess(kProxyPreconfigured, {}, 80, {}, {}, error)) return true;
    SetHttpValues(r, before);
    r.m_nHttpProxyMode = kProxyNamed;
    return false;
}

bool CProxyPage::Derive() {
    // Any proxy values the tries leave in the main record reach the secure record on each return
    // below.
    const SecureProxyMirror mirror{Settings(), OtherSettings()};
    CWaitDialog& progress = Progress();
    progress.SetStatus("Testing current settings", 0);
    if (progress.SetProgress(0, 0)) return false;
    // The current values are checked first, with no messages. If they pass, no direct or
    // preconfigured tries are made.
    if (Verify(true)) {
        // What verified without a named proxy needs none: the choice is greyed.
        m_bFtpWorks = Settings().m_nFtpProxyMode != kProxyNamed;
        m_bHttpWorks = Settings().m_nHttpProxyMode != kProxyNamed;
        return true;
    }

    progress.SetStatus("Checking proxy setup", 0);
    if (progress.SetProgress(1, 0)) return false;
    int nextStep = 2;
    // FTP is searched before HTTP. nextStep comes back as 2 or 3 and sets the HTTP progress
    // positions.
    m_bFtpWorks = FindFtpAccess(nextStep);
    // An FTP failure caused by cancelling ends Derive. Any other FTP failure still lets the HTTP
    // search run.
    if (!m_bFtpWorks && progress.IsCancelled()) return false;
    progress.SetStatus("Checking proxy setup", 0);
    if (progress.SetProgress(nextStep, 0)) return false;
    m_bHttpWorks = FindHttpAccess(nextStep);
    // Both protocols must work. One left on Proxy makes Derive return false so the user can name
    // its proxy.
    return m_bFtpWorks && m_bHttpWorks;
}

// Two stages: the name's form, then a DNS lookup. Either failure moves focus to the server field,
// even when quiet.
bool CProxyPage::CheckProxyName(bool quiet, const std::string& server, int focusControl) {
    std::string message;
    int code = 0;
    if (!CNetworkUtils::ValidateServerName(server, message)) {
        if (!quiet) ShowWizardMessage(message);
        SetFocusControl(focusControl);
        return false;
    }
    if (!CNetworkUtils::CheckHostName(server, code, message)) {
        if (!quiet)
            ShowWizardMessage(FillText("Error verifying the proxy server address \"%s\".  Check the address, your "
                                       "network connection, and your network DNS configuration.  %s",
                                       {server, message}));
        SetFocusControl(focusControl);
        return false;
    }
    return true;
}

bool CProxyPage::Verify(bool quiet) {
    SetFocusControl(0);  // only this check's failure names a field
    const SecureProxyMirror mirror{Settings(), OtherSettings()};
    NetworkSettings& r = Settings();
    CWaitDialog& progress = Progress();
    const int bar = SelectBar();
    // Four positions, 0 to 3: the two hostname checks, then the HTTP and FTP tries.
    progress.SetStepCount(4, bar);
    progress.SetStatus("Checking the HTTP proxy hostname", bar);
    if (progress.SetProgress(0, bar)) return false;
    // Only a protocol set to Proxy has a server name to check. Direct and preconfigured modes skip
    // this check.
    if (r.m_nHttpProxyMode == kProxyNamed && !CheckProxyName(quiet, r.m_strHttpProxyServerAddress, IDC_HTTP_SERVER))
        return false;

    progress.SetStatus("Checking the FTP proxy hostname", bar);
    if (progress.SetProgress(1, bar)) return false;
    if (r.m_nFtpProxyMode == kProxyNamed && !CheckProxyName(quiet, r.m_strFtpProxyServerAddress, IDC_FTP_SERVER))
        return false;

    // A try that fails shows the last server's error, unless the user cancelled.
    auto tried = [&](bool reached, const std::string& error) {
        if (reached) return true;
        if (!quiet && !progress.IsCancelled()) ShowWizardMessage(FillText(kNoWayOut, {error}));
        // Both protocols' failures put focus on the HTTP None button.
        SetFocusControl(IDC_HTTP_NONE);
        return false;
    };
    std::string error;
    progress.SetStatus("Checking the HTTP proxy settings", bar);
    if (progress.SetProgress(2, bar)) return false;
    // Copied first, because the test writes these same values back into the record's HTTP fields.
    const ProxyValues http = HttpValues(r);
    if (!tried(TestHttpAccess(http.mode, http.server, http.port, http.user, http.password, error), error))
        return false;
    progress.SetStatus("Checking the FTP proxy settings", bar);
    if (progress.SetProgress(3, bar)) return false;
    const ProxyValues ftp = FtpValues(r);
    // FTP is tried only after HTTP has reached a server, and its result is Verify's result.
    return tried(TestFtpAccess(ftp.mode, ftp.server, ftp.port, ftp.user, ftp.password, error), error);
}

// For example, choice 2 gives kProxyNamed. Any index other than 0, 1 or 2 gives -1.
int CProxyPage::ModeFromChoice(int choice) {
    switch (choice) {
    case 0: return kProxyDirect;
    case 1: return kProxyPreconfigured;
    case 2: return kProxyNamed;
    default: return -1;
    }
}

// A mode that is none of the three gives -1. DoDataExchange then leaves that mode unchanged.
int CProxyPage::ChoiceFromMode(int mode) {
    switch (mode) {
    case kProxyDirect: return 0;
    case kProxyPreconfigured: return 1;
    case kProxyNamed: return 2;
    default: return -1;
    }
}

void CProxyPage::DoDataExchange(DataExchange& dx) {
    NetworkSettings& r = Settings();
    int httpChoice = ChoiceFromMode(r.m_nHttpProxyMode);
    int ftpChoice = ChoiceFromMode(r.m_nFtpProxyMode);
    // The radio index is exchanged through the first button of the group, None.
    dx.Radio(IDC_HTTP_NONE, httpChoice);
    dx.Text(IDC_HTTP_SERVER, r.m_strHttpProxyServerAddress);
    // The text names the port for the exchange's messages.
    dx.Port(IDC_HTTP_PORT, r.m_nHttpProxyPort, "HTTP proxy port");
    dx.Text(IDC_HTTP_USER, r.m_strHttpProxyUserName);
    dx.Text(IDC_HTTP_PASSWORD, r.m_strHttpProxyPassword);
    dx.Radio(IDC_FTP_NONE, ftpChoice);
    dx.Text(IDC_FTP_SERVER, r.m_strFtpProxyServerAddress);
    dx.Port(IDC_FTP_PORT, r.m_nFtpProxyPort, "FTP proxy port");
    dx.Text(IDC_FTP_USER, r.m_strFtpProxyUserName);
    dx.Text(IDC_FTP_PASSWORD, r.m_strFtpProxyPassword);
    // When loading, the fields above filled the controls. The modes are written back only when
    // saving.
    if (!dx.Saving()) return;
    // -1 means no radio index came back, so the record keeps its mode.
    if (httpChoice >= 0) r.m_nHttpProxyMode = ModeFromChoice(httpChoice);
    if (ftpChoice >= 0) r.m_nFtpProxyMode = ModeFromChoice(ftpChoice);
    // The mirror goes out of scope at once, which copies the saved values into the secure record.
    const SecureProxyMirror mirror{r, OtherSettings()};
}

}  // namespace kor::netwizard
