// The CGI-BIN address page.
#include "netwizard/pages/cgibinurlpage.h"

#include <algorithm>
#include <vector>

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/waitdialog.h"
#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/pages/flagscope.h"
#include "netwizard/pages/pagerequest.h"
#include "netwizard/pages/pageurls.h"
#include "netwizard/pages/perlpage.h"
#include "netwizard/pages/scriptsession.h"
#include "netwizard/probes/basiccgitest.h"
#include "netwizard/probes/pagevariables.h"
#include "netwizard/probes/scriptrequest.h"
#include "netwizard/probes/testcatalogue.h"
#include "netwizard/probes/testfiles.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescriptionHttps =
    "The wizard needs to know the address or \"URL\" of your cgi-bin directory on the secure server.  This address "
    "helps it locate the CGI scripts that provide the checkout.  The address should start with \"https://\".";
constexpr const char* kDescriptionHttp =
    "The wizard needs to know the address or \"URL\" of your cgi-bin directory.  This address helps it locate the "
    "CGI scripts that maintain the shopping cart.  The address should start with \"http://\".";

// A quiet call suppresses the message.
void Show(bool quiet, const std::string& text) {
    if (!quiet) ShowWizardMessage(text);
}

// Only a Yes answer counts as agreement.
bool Ask(const std::string& text) {
    return ShowWizardMessage(text, ui::Icon::Question, ui::Buttons::YesNo) == ui::Answer::Yes;
}

// The server's name of an address ("" when it does not parse).
std::string HostOf(const std::string& address) {
    auto url = CNetworkUtils::ParseUrl(address);
    return url ? url->server : std::string();
}

// Reads a 2xx answer's body.
std::string ReadBody(inet::HttpRequest& request) {
    // The body is read in 1024-byte pieces until Read yields nothing or zero bytes. A failed read
    // keeps what arrived before it.
    std::string body;
    char piece[1024];
    for (;;) {
        auto n = request.Read(piece, sizeof piece);
        if (!n || *n == 0) break;
        body.append(piece, *n);
    }
    return body;
}

// An answer that says nothing about the Perl path: the address does not reach a
// script that could run (not found, refused, moved elsewhere, no server at all).
bool AnswerIndependentOfPerl(int status) { return !(status >= 200 && status <= 206) && !(status >= 500); }

}  // namespace

// For the FTP user "shop" this adds "cgi-shop", "CGI-SHOP", "shop-cgi" and "SHOP-CGI" to the fixed
// names. Names can repeat, for example when the user name is already upper case, and TryGuesses
// removes the repeats.
std::vector<std::string> CgiBinDirectoryGuesses(const std::string& ftpUser) {
    const std::string upper = str::ToUpper(ftpUser);
    return {"cgi-bin", "CGI-BIN", "cgibin", "CGIBIN", "cgi", "CGI", "cgi-" + ftpUser, "CGI-" + upper,
            ftpUser + "-cgi", upper + "-CGI", "scripts", "SCRIPTS", "Scripts", "cgi-local", "CGI-LOCAL", "local-cgi",
            "LOCAL-CGI"};
}

// What Derive keeps between its trials: one FTP login, the test script uploaded once
// per Perl path, and the addresses that showed they do not lead to the cgi-bin at all.
struct CCgiBinUrlPage::Guessing {
    explicit Guessing(NetworkSettings& record) : session(record) {}
    ScriptSession session;
    // This stays empty until an upload succeeds. It is cleared before each new upload, so a failed
    // upload can never match the cache.
    std::string uploadedPerlPath;
    // The entries are full test script addresses (the cgi-bin address plus the script name), not
    // folders.
    std::set<std::string> notCgiBin;  // test script addresses
};

// The default page uses its own dialog id and caption. Derived pages pass their own values through
// the protected constructor.
CCgiBinUrlPage::CCgiBinUrlPage() : CCgiBinUrlPage(IDD, "CGI-BIN URL", 161) {}

CCgiBinUrlPage::CCgiBinUrlPage(int pageId, std::string caption, int stepCount)
    : CVerificationPage(pageId, true, std::move(caption)) {
    m_nGroupId = 6;
    SetGroupCaption(-1, "CGI-BIN Address...");
    m_nStepCount = stepCount;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::Label, -1, {}, "&CGI-BIN Address:");
    AddEdit(IDC_ADDRESS, "CgiBinUrl", 255);
}

CCgiBinUrlPage::~CCgiBinUrlPage() = default;

// This one test chooses both the description and the scheme that CheckAddressRules requires.
bool CCgiBinUrlPage::HttpsExpected() { return m_bSecureVariant || Sheet().SslMode() == 2; }

bool CCgiBinUrlPage::OnInitDialog() {
    return InitPage(HttpsExpected() ? kDescriptionHttps : kDescriptionHttp, IDC_DESCRIPTION);
}

void CCgiBinUrlPage::OnSetActive() {
    CVerificationPage::OnSetActive();
    // Next is offered only when the address field holds text.
    SetWizardButtons(Control(IDC_ADDRESS)->value.empty() ? kWizBack : kWizBack | kWizNext);
}

void CCgiBinUrlPage::OnControlChanged(int controlId) {
    if (controlId == IDC_ADDRESS) SetWizardButtons(Control(IDC_ADDRESS)->value.empty() ? kWizBack : kWizBack | kWizNext);
}

void CCgiBinUrlPage::DoDataExchange(DataExchange& dx) {
    std::string& address = Settings().m_strCgiBinUrl;
    dx.Text(IDC_ADDRESS, address);
    // The trailing slash is added only when saving; the field shows the address as it is stored.
    if (dx.Saving()) CNetworkUtils::EnsureTrailingSlash(address);
}

// Refresh pushes the record back into the controls after code has changed the address, as
// UseWebSiteHostName and an accepted redirect do. Before initialisation it does nothing.
void CCgiBinUrlPage::Refresh() {
    if (!IsInitialised()) return;
    UpdateData(false);
    SetWizardButtons(Control(IDC_ADDRESS)->value.empty() ? kWizBack : kWizBack | kWizNext);
    UpdateView();
}

// Two names of one machine: the CGI address takes the web site's name (and keeps its
// own port).
void CCgiBinUrlPage::UseWebSiteHostName() {
    NetworkSettings& r = Settings();
    auto web = CNetworkUtils::ParseUrl(r.m_strWebSiteUrl);
    auto cgi = CNetworkUtils::ParseUrl(r.m_strCgiBinUrl);
    // The address is left alone when either address does not parse or both already name the same
    // server.
    if (!web || !cgi || cgi->server == web->server) return;
    auto webHost = CNetworkUtils::LookupHost(web->server);
    auto cgiHost = CNetworkUtils::LookupHost(cgi->server);
    // The rewrite happens only when both names resolve and the lookups report the same host name.
    if (!webHost || !cgiHost || webHost->name != cgiHost->name) return;
    const std::string scheme = cgi->IsHttp() ? "http" : "https";
    // Only the server name changes: the CGI address keeps its own scheme, port and path.
    r.m_strCgiBinUrl = scheme + "://" + ServerWithPort(scheme, web->server, cgi->port) + cgi->object;
    Refresh();
}

bool CCgiBinUrlPage::Verify(bool quiet) {
    const int bar = SelectBar();
    CWaitDialog& progress = Progress();
    // The local script is checked before anything else, including the empty-address test.
    if (!CheckTestFile(quiet, kBasicCgiTestScript, TestFileMode::Text, kTestScriptVersion)) return false;
    progress.SetStepCount(3, bar);
    NetworkSettings& r = Settings();
    // An empty address fails even in a quiet call; the message is only suppressed.
    if (r.m_strCgiBinUrl.empty()) {
        Show(quiet, "Please specify a CGI-BIN address.");
        return false;
    }
    // The host-name swap runs first, so the rules below check the rewritten address.
    UseWebSiteHostName();
    // An address that breaks the SSL rules is refused before anything goes to a server.
    if (!CheckAddressRules(quiet)) return false;

    progress.SetStatus("Contacting host", bar);
    if (progress.SetProgress(0, bar)) return false;
    // Outside Derive the page's connection lives for this call only.
    std::unique_ptr<ScriptSession> own;
    // While Derive runs, its Guessing session and caches are reused. Otherwise `own` holds a fresh
    // session that is destroyed on return.
    ScriptSession* session = m_guessing ? &m_guessing->session : (own = std::make_unique<ScriptSession>(r)).get();
    if (!session->IsFtpOpen() && !session->ConnectFtp(quiet, &progress)) return false;
    // An empty Perl path in the record keeps the previous test Perl path.
    if (!r.m_strPerlPath.empty() && r.m_strPerlPath != m_strTestPerlPath) m_strTestPerlPath = r.m_strPerlPath;

    if (!ProveAddress(quiet, *session, bar)) return false;
    // The same-machine check runs only after the address is proven, and its outcome never changes
    // the result.
    SameMachineCheck();
    return true;  // `own` deletes the script and closes the connection
}

bool CCgiBinUrlPage::ProveAddress(bool quiet, ScriptSession& session, int bar) {
    CWaitDialog& progress = Progress();
    NetworkSettings& r = Settings();
    // A cgi-bin that runs only some extensions hands the others out as files.
    std::vector<std::string> extensions{".pl"};
    for (const std::string& extension : CPerlPage::ExtensionGuesses())
        if (extension != ".pl") extensions.push_back(extension);
    const std::string local = kBasicCgiTestScript;
    // The last three characters of the local name are dropped, and each extension is appended in
    // their place.
    const std::string stem = local.substr(0, local.size() - 3);
    for (const std::string& extension : extensions) {
        m_strScriptName = stem + extension;
        progress.SetStatus("Uploading test script", bar);
        if (progress.SetProgress(1, bar) || !UploadBasicTest(quiet, session, m_strScriptName)) return false;
        progress.SetStatus("Checking address", bar);
        if (progress.SetProgress(2, bar)) return false;
        // The flag is reset so that only this attempt's "returned as text" verdict counts.
        m_bScriptNotRun = false;
        if (RunBasicCgiTest(quiet)) {
            // The Perl page starts from the extension that ran here.
            if (extension != ".pl" && m_bProvedPerl) r.m_strCgiExtension = extension;
            return true;
        }
        // Any failure other than a script returned unrun stops the loop; only unrun scripts move
        // on to the next extension.
        if (!m_bScriptNotRun) return false;
        session.Delete(m_strScriptName);
    }
    // The address is right: the folder answers, but with the script's text.
    if (m_guessing) m_bStopGuessing = true;
    Show(quiet, FillText("The web server returned the test script without running it.  The address %s reaches your "
                         "cgi-bin folder (%s on the FTP server), but the server does not run scripts there with any of "
                         "the extensions .pl, .cgi, .pl5, .perl or .perl5.  Ask your ISP or system administrator to "
                         "allow CGI scripts in that folder.",
                         {r.m_strCgiBinUrl, r.m_strFtpPathToCgiBin}));
    return false;
}

bool CCgiBinUrlPage::UploadBasicTest(bool quiet, ScriptSession& session, const std::string& serverName) {
    // While guessing, the script stays on the server until the Perl path changes.
    if (m_guessing && m_guessing->uploadedPerlPath == m_strTestPerlPath && session.HasUploaded(serverName))
        return true;
    // The cache is cleared before deleting and uploading, so a failed upload leaves no stale
    // match.
    if (m_guessing) m_guessing->uploadedPerlPath.clear();
    session.DeleteAll();
    ScriptVariables variables = BasicCgiTestVariables(m_strTestPerlPath);
    try {
        session.Upload(quiet, kBasicCgiTestScript, serverName, variables, &Progress());
    } catch (CNetworkUtils::CNetworkUtilsException code) {
        if (code == CNetworkUtils::PermissionsNotSet) EndWizardWithError();
        return false;
    }
    if (m_guessing) m_guessing->uploadedPerlPath = m_strTestPerlPath;
    return true;
}

bool CCgiBinUrlPage::RunBasicCgiTest(bool quiet) {
    for (;;) {
        // The loop repeats while the user accepts redirects. Refresh shows the changed address
        // before the next attempt.
        const CCgiBinUrlPageException outcome = Attempt(quiet);
        Refresh();
        if (outcome != TryAgain) return outcome == Proved;
    }
}

bool CCgiBinUrlPage::CheckAddressRules(bool quiet) {
    std::string& address = Settings().m_strCgiBinUrl;
    const bool https = HttpsExpected();
    // find searches the whole address, not just its start.
    if (!https && address.find("https://") != std::string::npos) {
        Show(quiet, "You can not specify a secure service for your cgi-bin address unless you select SSL as your credit "
                    "card security method first.  Your cgi-bin address must start with \"http://\"");
        return false;
    }
    if (https && address.find("http://") != std::string::npos) {
        Show(quiet, "You must specify a secure service for your cgi-bin address because you selected SSL as your "
                    "credit card security method first.  Your cgi-bin address must start with \"https://\"");
        return false;
    }
    std::string message;
    // NormalizeUrl can rewrite the address in place; on failure its message is shown.
    if (!CNetworkUtils::NormalizeUrl(address, message, https)) {
        Show(quiet, message);
        return false;
    }
    CNetworkUtils::EnsureTrailingSlash(address);
    return true;
}

CCgiBinUrlPage::CCgiBinUrlPageException CCgiBinUrlPage::Attempt(bool quiet) {
    NetworkSettings& r = Settings();
    CWaitDialog& progress = Progress();
    // The rules are checked again on every round, since an accepted redirect has replaced the
    // address.
    if (!CheckAddressRules(quiet)) return Failed;
    const std::string& address = r.m_strCgiBinUrl;
    std::string message;
    const std::string testAddress = address + m_strScriptName;
    const std::optional<ParsedUrl> url = CNetworkUtils::ParseUrl(testAddress);
    int code = 0;
    if (!url) message = "\"" + testAddress + "\" is not a web address.";
    // The text from a failed parse or from CheckHostName is put into one message about the host
    // name.
    if (!url || !CNetworkUtils::CheckHostName(url->server, code, message)) {
        Show(quiet, FillText("The host name you specified for your CGI-BIN URL is not a valid hostname.  %s Check the "
                             "CGI-BIN URL.",
                             {message}));
        return Failed;
    }
    // An address already known not to lead to a cgi-bin fails without any network request.
    if (m_guessing && m_guessing->notCgiBin.count(testAddress)) return Failed;
    // Cancellation is checked between the network steps, so a cancel takes effect before the next
    // one starts.
    if (progress.IsCancelled()) return Failed;
    ProxySession proxy(r);
    SessionPtr session;
    if (!OpenPageSession(quiet, proxy, session)) return Failed;
    if (progress.IsCancelled()) return Failed;
    HttpConnectionPtr connection = session->ConnectHttp(url->server, url->port);
    if (progress.IsCancelled()) return Failed;
    auto request = proxy.OpenRequest(*connection, "GET", url->object, PageRequestFlags(*url));
    if (progress.IsCancelled()) return Failed;
    // Through the record's proxy with its credentials, as every other request: behind
    // a proxy that wants a login a bare request would only ever see 407.
    if (!proxy.SendRequestWithProxyAuth(*connection, *request, {}, {}, quiet)) {
        // A network error with a code is diagnosed and the address remembered as no cgi-bin. A
        // send failure without a code gets a generic message and is not remembered.
        if (proxy.lastError().code != 0) {
            OnNetworkFailure(quiet, proxy.lastError(), url->server);
            if (m_guessing) m_guessing->notCgiBin.insert(testAddress);
        } else {
            Show(quiet, "The wizard received an error while verifying the CGI server.  Error sending request.  Check "
                        "the CGI-BIN URL.");
        }
        return Failed;
    }
    if (progress.IsCancelled()) return Failed;
    // A missing status becomes 0. AnswerIndependentOfPerl counts 0 as not 2xx and below 500, so
    // the address is marked not-cgi-bin.
    const int status = request->StatusCode().value_or(0);
    const std::string reason = request->StatusText().value_or(std::string());
    // The body is read only for 200 to 206, the answers whose content the verdict can use.
    const std::string body = status >= 200 && status <= 206 ? ReadBody(*request) : std::string();
    // Answers such as 404 or 302 are remembered. 2xx and 5xx answers are not, since another Perl
    // path could change them.
    if (m_guessing && AnswerIndependentOfPerl(status)) m_guessing->notCgiBin.insert(testAddress);
    switch (JudgeBasicCgiTest(quiet, status, reason, body)) {
    case BasicCgiVerdict::Passed:
        // A 500 that still passes leaves the Perl path unproven, so Derive restores the original
        // and the extension is not stored.
        m_bProvedPerl = status != 500;
        return Proved;
    case BasicCgiVerdict::Failed:
        return Failed;
    case BasicCgiVerdict::NotRun:
        m_bScriptNotRun = true;
        return Failed;
    case BasicCgiVerdict::Redirected:
        break;
    }
    // Only the Redirected verdict reaches this point.
    auto location = request->Header("Location");
    if (!location) {
        Show(quiet, "The web server requested that we use a different address for your CGI-BIN URL, but it did not "
                    "supply the new address.");
        return Failed;
    }
    return FollowRedirect(quiet, *location, *url);
}

CCgiBinUrlPage::CCgiBinUrlPageException CCgiBinUrlPage::FollowRedirect(bool quiet, const std::string& location,
                                                                      const ParsedUrl& testUrl) {
    // Relative locations are relative to the script's folder; the folder of the
    // location (up to its last "/") is the candidate address.
    const std::string target = AbsoluteLocation(HttpsExpected() ? "https" : "http", testUrl, location);
    const std::string candidate = target.substr(0, target.rfind('/') + 1);
    // Quiet calls never follow a redirect, so Derive moves on to its next guess.
    if (quiet) return Failed;
    std::string& address = Settings().m_strCgiBinUrl;
    // "error" is searched case-insensitively anywhere in the target. When it is found, the
    // question shows the whole target rather than its folder.
    const bool errorPage = str::ToLower(target).find("error") != std::string::npos;
    const std::string question =
        errorPage ? FillText("Your CGI server requested that we use \"%s\" as your CGI-BIN URL address.  \r\nThis page "
                             "appears to be an error page.  Do you want to use this new address?",
                             {target})
                  : FillText("Your web server requested that we use \"%s\" as your CGI-BIN URL instead of \"%s\".  Do "
                             "you want to do this?",
                             {candidate, address});
    if (!Ask(question)) return Failed;
    // The accepted folder replaces the address, and TryAgain makes RunBasicCgiTest repeat the
    // attempt with it.
    address = candidate;
    return TryAgain;
}

void CCgiBinUrlPage::OnNetworkFailure(bool quiet, const Error& error, const std::string& cgiHost) {
    const bool https = HttpsExpected();
    // A refused SSL connection is blamed on a missing SSL licence only when the CGI host is the
    // web site's own host.
    const bool webHost = cgiHost == HostOf(Settings().m_strWebSiteUrl);
    std::string text;
    int code = 0;
    CNetworkUtils::GetInternetErrorText(error, text, code);
    if (error.code == inet::kErrorConnectionReset)
        Show(quiet, "The connection to the web server was reset during testing.  This means the network is too busy.  "
                    "Try again later or contact your system administrator or ISP to resolve the situation.");
    else if (error.code == inet::kErrorCannotConnect && https && webHost)
        Show(quiet, "Your web server is not configure for secure communications (no SSL license).  Contact your "
                    "system administrator or ISP.");
    else if (error.code == inet::kErrorCertNameInvalid && https)
        Show(quiet, FillText("There is a problem with the SSL certificate:- %s", {text}));
    else
        Show(quiet, FillText("The CGI-BIN address (URL) does not refer to a web server or the web server or network is "
                             "down.  Try again or contact your system administrator or ISP.  %s",
                             {text}));
    // An SSL failure on the web site's host stops Derive's guesses, because every guessed base
    // uses that same host.
    if ((error.code == inet::kErrorCannotConnect || error.code == inet::kErrorCertNameInvalid) && https && webHost)
        m_bStopGuessing = true;
}

void CCgiBinUrlPage::SameMachineCheck() {
    NetworkSettings& r = Settings();
    // The check runs only while the codebase is empty or "./".
    if (!r.m_strCodebase.empty() && r.m_strCodebase != "./") return;
    auto web = CNetworkUtils::ParseUrl(r.m_strWebSiteUrl);
    auto cgi = CNetworkUtils::ParseUrl(r.m_strCgiBinUrl);
    if (!web || !cgi || cgi->server == web->server) return;
    std::string folder = web->object;
    CNetworkUtils::EnsureTrailingSlash(folder);
    // The probe fetches the web site's test page from the web folder, but through the CGI server's
    // host and port.
    const std::string probe =
        (cgi->IsHttp() ? "http://" : "https://") + ServerWithPort(*cgi) + folder + kWebSiteTestPage;
    SessionPtr session;
    HttpConnectionPtr connection;
    int status = 0;
    std::string reason, body;
    // The machines count as one only when the answer is 200 and the body matches
    // kWebSiteTestPageText exactly.
    const bool served = OpenHttpConnection(true, session, connection, r, nullptr, probe, "%s") &&
                        RequestScript(true, *connection, r, probe, nullptr, status, reason, body) && status == 200 &&
                        body == kWebSiteTestPageText;
    CloseConnection(session, connection);
    if (served) {
        // One machine: the codebase gets the catalog directory and a trailing slash.
        CNetworkUtils::AppendCatalogDirectory(r.m_strCodebase);
        CNetworkUtils::EnsureTrailingSlash(r.m_strCodebase);
        return;
    }
    // The warning appears once for each pair of web host and CGI host. A different CGI host for
    // the same web host warns again and replaces the entry.
    auto warned = m_mapWarnedHosts.find(web->server);
    if (warned != m_mapWarnedHosts.end() && warned->second == cgi->server) return;
    ShowWizardMessage("Warning:  The web server and cgi server are on different machines.  You will not be able to "
                      "accept orders using off-line credit cards with Korvane encryption unless you take special "
                      "precautions.  Contact your Korvane reseller or Korvane Support as appropriate.");
    m_mapWarnedHosts[web->server] = cgi->server;
}

bool CCgiBinUrlPage::Derive() {
    m_bStopGuessing = false;
    if (!CheckTestFile(true, kBasicCgiTestScript, TestFileMode::Text, kTestScriptVersion)) return false;
    CWaitDialog& progress = Progress();
    progress.SetStatus("Testing current settings", 0);
    if (progress.SetProgress(0, 0)) return false;
    NetworkSettings& r = Settings();
    // The guesses change the Perl path; only a script that really ran proves one.
    const std::string hostPerlPath = r.m_strPerlPath;
    // With m_guessing set, Verify reuses one FTP login, the uploaded script and the list of failed
    // addresses.
    m_guessing = std::make_unique<Guessing>(r);
    FlagScope secondBar(m_bUsesSecondBar, true);
    bool found = Verify(true);
    // Guessing runs only when the current settings failed without ending the wizard or ruling
    // guesses out.
    if (!found && !Sheet().HasEndedWithError() && !m_bStopGuessing) found = TryGuesses();
    m_guessing.reset();  // deletes the test script, logs out
    if (!found || !m_bProvedPerl) r.m_strPerlPath = hostPerlPath;
    return found;
}

bool CCgiBinUrlPage::TryGuesses() {
    NetworkSettings& r = Settings();
    std::vector<std::string> names;
    // The name of the FTP account's own cgi-bin folder comes first. The generated names follow,
    // then an empty name that puts the script directly under the base.
    std::string own = r.m_strFtpPathToCgiBin;
    CNetworkUtils::StripTrailingSlashes(own);
    names.push_back(CNetworkUtils::FileNamePart(own));
    for (std::string& name : CgiBinDirectoryGuesses(r.m_strFtpUserName)) names.push_back(std::move(name));
    names.emplace_back();
    // A name tried once gives the same answer again.
    std::vector<std::string> distinct;
    // Repeats are removed while keeping the first occurrence, so the order of preference is
    // preserved.
    for (std::string& name : names)
        if (std::find(distinct.begin(), distinct.end(), name) == distinct.end()) distinct.push_back(std::move(name));

    std::vector<std::string> bases;
    auto web = CNetworkUtils::ParseUrl(r.m_strWebSiteUrl);
    // Without a usable web site address, the FTP server's host name serves as the base.
    if (!web) web = CNetworkUtils::ParseUrl("http://" + FtpHostName(r.m_strFtpServerAddress) + "/");
    if (!web) return false;
    const std::string scheme = HttpsExpected() ? "https" : "http";
    // The web site's port belongs to its own scheme.
    const std::string host = ServerWithPort(scheme, web->server, web->scheme == scheme ? web->port : 0);
    bases.push_back(scheme + "://" + host + web->object);
    // When the web site lives below the root, the root itself is tried as a second base.
    if (web->object.size() > 1) bases.push_back(scheme + "://" + host + "/");

    const std::vector<std::string>& perlPaths = CPerlPage::PerlLocationGuesses();
    CWaitDialog& progress = Progress();
    progress.SetStatus("Trying CGI-BIN guesses", 0);
    // The step count is one position per combination plus the initial one. For example, 2 bases ×
    // 3 Perl paths × 18 names gives 109.
    progress.SetStepCount(static_cast<int>(bases.size() * perlPaths.size() * distinct.size()) + 1, 0);
    int position = 1;
    for (const std::string& perl : perlPaths) {
        // The Perl path is the outermost loop, so one uploaded script serves every base and name
        // before the Perl path changes.
        r.m_strPerlPath = perl;
        for (const std::string& base : bases) {
            for (const std::string& name : distinct) {
                if (progress.SetProgress(position++, 0)) return false;
                r.m_strCgiBinUrl = base + name;
                // The empty name tests the base itself, which already ends in "/".
                if (!name.empty()) r.m_strCgiBinUrl += "/";
                if (Verify(true)) return true;
                if (m_bStopGuessing || Sheet().HasEndedWithError()) return false;
            }
        }
    }
    // When every guess fails, the address is left as the web site's "cgi-bin/" folder.
    r.m_strCgiBinUrl = r.m_strWebSiteUrl + "cgi-bin/";
    return false;
}

}  // namespace kor::netwizard
