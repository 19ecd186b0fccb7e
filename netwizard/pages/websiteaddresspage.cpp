// The web site address page.
#include "netwizard/pages/websiteaddresspage.h"

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/waitdialog.h"
#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/pages/flagscope.h"
#include "netwizard/pages/pagerequest.h"
#include "netwizard/pages/pageurls.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescriptionStart =
    "What is the address or \"URL\" of your web site?  This is the string that you type into your browser to find "
    "your web site.  If you don't have a web site yet, what is the address that your ISP gave you for your web "
    "site?  ";
constexpr const char* kDescriptionSsl =
    "As you wish to run the whole site on an secure server this address should start with \"https://\".";
constexpr const char* kDescriptionHttp = "This address should start with \"http://\".";

// A quiet pass, such as the one Derive runs, shows nothing, but the caller still returns Failed.
// Interactive and quiet runs therefore end the same way and differ only in what the user sees.
void Show(bool quiet, const std::string& text) {
    if (!quiet) ShowWizardMessage(text);
}

// Any answer other than Yes gives false, and FollowRedirect then ends the verification with
// Failed.
bool Ask(const std::string& text) {
    return ShowWizardMessage(text, ui::Icon::Question, ui::Buttons::YesNo) == ui::Answer::Yes;
}

// The message of a network failure, which ends the attempts.
std::string NetworkFailureText(const Error& error) {
    // A reset connection gets its own advice. Any other error is turned into text by
    // GetInternetErrorText and added after the generic sentence; the code it also returns is not
    // used.
    if (error.code == inet::kErrorConnectionReset)
        return "The connection to the web server was reset during testing.  This means the network is too busy.  Try "
               "again later or contact your system administrator or ISP to resolve the situation.";
    std::string text;
    int code = 0;
    CNetworkUtils::GetInternetErrorText(error, text, code);
    return FillText("The web site address (URL) does not refer to a web server or the web server or network is down.  "
                    "Try again or contact your system administrator or ISP.  %s",
                    {text});
}

}  // namespace

// Derived pages use the protected constructor to supply their own dialog id, caption and step
// count; this page uses 3 steps.
CWebSiteAddressPage::CWebSiteAddressPage() : CWebSiteAddressPage(IDD, "Web Site Address", 3) {}

CWebSiteAddressPage::CWebSiteAddressPage(int pageId, std::string caption, int stepCount)
    : CVerificationPage(pageId, true, std::move(caption)) {
    m_nGroupId = 4;
    SetGroupCaption(-1, "Web Site Address...");
    m_nStepCount = stepCount;
    // The description control receives its text in OnInitDialog. The address edit is the control
    // that UpdateButtons reads and DoDataExchange copies into the record's WebSiteUrl.
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::Label, -1, {}, "&Web Site Address:");
    AddEdit(IDC_ADDRESS, "WebSiteUrl", 255);
}

bool CWebSiteAddressPage::SslRequired() { return m_bSecureVariant || Sheet().SslMode() == 2; }

bool CWebSiteAddressPage::OnInitDialog() {
    return InitPage(std::string(kDescriptionStart) + (SslRequired() ? kDescriptionSsl : kDescriptionHttp),
                    IDC_DESCRIPTION);
}

void CWebSiteAddressPage::UpdateButtons() {
    // Any non-empty text, even a single space, enables Next; Back is always on. The address itself
    // is checked only in Verify.
    SetWizardButtons(Control(IDC_ADDRESS)->value.empty() ? kWizBack : kWizBack | kWizNext);
}

void CWebSiteAddressPage::OnSetActive() {
    CVerificationPage::OnSetActive();
    // Runs after the base class so that Next matches the address in the box each time the page is
    // entered.
    UpdateButtons();
}

void CWebSiteAddressPage::OnControlChanged(int controlId) {
    if (controlId == IDC_ADDRESS) UpdateButtons();
}

void CWebSiteAddressPage::DoDataExchange(DataExchange& dx) {
    // address refers to the record's own string, so the text read from the box is written straight
    // into the record. It is normalised only on saving, which means the box keeps what the user
    // typed until UpdateData(false) rewrites it.
    std::string& address = Settings().m_strWebSiteUrl;
    dx.Text(IDC_ADDRESS, address);
    if (!dx.Saving()) return;
    CNetworkUtils::RemoveCatalogDirectory(address);
    CNetworkUtils::EnsureTrailingSlash(address);
}

bool CWebSiteAddressPage::Verify(bool quiet) {
    const int bar = SelectBar();
    Progress().SetStepCount(9, bar);
    SetFocusControl(IDC_ADDRESS);
    // TryAgain means a redirect was accepted and the record now holds the new address, so the loop
    // checks that address. An interactive run has no limit because each redirect needed the user's
    // Yes; a quiet run returns false once it has used kMaxQuietAttempts attempts.
    for (int attempt = 1;; ++attempt) {
        if (quiet && attempt > kMaxQuietAttempts) return false;
        const CWebSiteAddressException outcome = Attempt(quiet, bar);
        // The box is refreshed after every attempt, even a failed one, so a normalised or
        // redirected address shows up. When IsInitialised is false, only the record changes.
        if (IsInitialised()) {
            UpdateData(false);
            UpdateView();
        }
        if (outcome == Failed) return false;
        if (outcome == Verified) return true;
    }
}

CWebSiteAddressPage::CWebSiteAddressException CWebSiteAddressPage::Attempt(bool quiet, int bar) {
    CWaitDialog& progress = Progress();
    NetworkSettings& r = Settings();
    progress.SetStatus("Checking the hostname", bar);
    // A true result from SetProgress ends the attempt as Failed, in the same way IsCancelled does.
    if (progress.SetProgress(0, bar)) return Failed;
    std::string message;
    if (!CNetworkUtils::NormalizeUrl(r.m_strWebSiteUrl, message, SslRequired())) {
        Show(quiet, message);
        return Failed;
    }
    const std::optional<ParsedUrl> url = CNetworkUtils::ParseUrl(r.m_strWebSiteUrl);
    int code = 0;
    // A parse failure and a failed host check share one wrapper. For example, the input "abc"
    // shows "The wizard is unable to verify the web server address.  "abc" is not a web address."
    if (!url) message = "\"" + r.m_strWebSiteUrl + "\" is not a web address.";
    // The short-circuit on !url keeps url->server from being read when parsing failed.
    if (!url || !CNetworkUtils::CheckHostName(url->server, code, message)) {
        Show(quiet, FillText("The wizard is unable to verify the web server address.  %s", {message}));
        return Failed;
    }
    if (progress.IsCancelled()) return Failed;
    // The final "/" is added before any network traffic, so the record keeps this form even if a
    // later step fails.
    CNetworkUtils::EnsureTrailingSlash(r.m_strWebSiteUrl);

    progress.SetStatus("Contacting host", bar);
    if (progress.SetProgress(1, bar)) return Failed;
    ProxySession proxy(r);
    SessionPtr session;
    if (!OpenPageSession(quiet, proxy, session)) return Failed;
    if (progress.IsCancelled()) return Failed;
    HttpConnectionPtr connection = session->ConnectHttp(url->server, url->port);

    progress.SetStatus("Checking the web site sample file", bar);
    if (progress.SetProgress(2, bar)) return Failed;
    // HEAD asks only for the status and headers of url->object.
    auto request = proxy.OpenRequest(*connection, "HEAD", url->object, PageRequestFlags(*url));
    if (!proxy.SendRequestWithProxyAuth(*connection, *request, {}, {}, quiet)) {
        // A failed exchange ends the attempts; an unresolved proxy login is a failed send.
        if (proxy.lastError().code != 0)
            Show(quiet, NetworkFailureText(proxy.lastError()));
        else
            Show(quiet, "The wizard received an error while verifying the web server.  Error sending request.");
        return Failed;
    }
    if (progress.IsCancelled()) return Failed;
    // A missing status reads as 0. It matches no accepted range and falls through to the message
    // "Error = 0".
    const int status = request->StatusCode().value_or(0);
    auto server = request->Header("Server");
    // The Server header is stored before the status is judged. When the header is absent, the
    // stored value is cleared, so a value from an earlier address does not stay.
    r.m_strWebServerSoftware = server ? *server : std::string();

    // 401 and 403 count as verified, since a server answered at this address even though it asked
    // for credentials or refused access.
    if ((status >= 200 && status <= 206) || status == 401 || status == 403) return Verified;
    // Only 301 to 303 are followed; 304, 307 and other statuses fall through to the error message.
    if (status >= 301 && status <= 303) {
        auto location = request->Header("Location");
        if (!location) {
            Show(quiet, "The web server requested that we use a different address for your web page, but it did not "
                        "supply the new address.");
            return Failed;
        }
        return FollowRedirect(quiet, *location, *url);
    }
    // For example, 404 with the reason "Not Found" gives "... Error = 404 Not Found".
    std::string text = str::Format("The wizard is unable to verify the web server address.  Error = %d ", status);
    if (auto reason = request->StatusText()) text += *reason;
    Show(quiet, text);
    return Failed;
}

CWebSiteAddressPage::CWebSiteAddressException CWebSiteAddressPage::FollowRedirect(bool quiet,
                                                                                 const std::string& location,
                                                                                 const ParsedUrl& current) {
    std::string& address = Settings().m_strWebSiteUrl;
    // A relative Location is resolved against the current URL, keeping its scheme.
    std::string target = AbsoluteLocation(current.IsHttps() ? "https" : "http", current, location);
    CNetworkUtils::EnsureTrailingSlash(target);
    const bool errorPage = str::ToLower(target).find("error") != std::string::npos;
    // A quiet run refuses error pages and takes any other redirect without asking.
    if (quiet) {
        if (errorPage) return Failed;
        address = target;
        return TryAgain;
    }
    const std::string question =
        errorPage ? FillText("Your web server requested that we use \"%s\" as your web server address.  \r\nThis page "
                             "appears to be an error page.  Do you want to use this new address?",
                             {target})
                  : FillText("Your web server requested that we use \"%s\" as your web address instead of \"%s\".  Do "
                             "you want to do this?",
                             {target, address});
    if (!Ask(question)) return Failed;
    // The record changes only after Yes. TryAgain then makes Verify check the new address.
    address = target;
    return TryAgain;
}

bool CWebSiteAddressPage::Derive() {
    CWaitDialog& progress = Progress();
    progress.SetStatus("Checking address", 0);
    // Each true result from SetProgress ends Derive with false before the record is touched.
    if (progress.SetProgress(1, 0)) return false;
    std::string& address = Settings().m_strWebSiteUrl;
    if (progress.SetProgress(2, 0)) return false;
    // The attempts report on the second bar; the first one counts the page's steps.
    FlagScope secondBar(m_bUsesSecondBar, true);
    // An address already in the record is only verified and is never replaced.
    if (!address.empty()) return Verify(true);
    // The web server is looked for on the FTP server's machine, on its standard port.
    address = (SslRequired() ? "https://" : "http://") + FtpHostName(Settings().m_strFtpServerAddress) + "/";
    if (Verify(true)) return !Sheet().ConfigureNewSettings();
    // A guess that fails verification is cleared, so the record never keeps an unchecked guess and
    // the page shows an empty box with Next disabled.
    address.clear();
    return false;
}

}  // namespace kor::netwizard
