// The FTP account page.
#include "netwizard/pages/ftpserverpage.h"

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/waitdialog.h"
#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/ftpchmod.h"
#include "netwizard/net/ftpconnectioncache.h"
#include "netwizard/net/ftptls.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"
#include "platform/inet/tls.h"

namespace kor::netwizard {

namespace {

// The field to blame for a failed login, by the error's code.
int FocusForLoginError(int code) {
    // Wrong user name, wrong password and a general login failure put the focus on the user field.
    // Any other code, such as an unreachable host or a refused certificate, puts it on the server
    // field.
    switch (code) {
    case inet::kErrorIncorrectUserName:
    case inet::kErrorIncorrectPassword:
    case inet::kErrorLoginFailure:
        return CFtpServerPage::IDC_USER;
    default:
        return CFtpServerPage::IDC_SERVER;
    }
}

}  // namespace

// The public page has 2 steps and the standard description. The protected constructor lets a
// derived page reuse the same checks with its own id, caption, step count and text.
CFtpServerPage::CFtpServerPage()
    : CFtpServerPage(IDD, "FTP Account", 2,
                     "How does Storlane reach your web space?  Enter the address of your ISP's FTP server and the "
                     "user name and password of your FTP account.  Your ISP gave you these when you opened your "
                     "account.") {}

CFtpServerPage::CFtpServerPage(int pageId, std::string caption, int stepCount, std::string description)
    : CVerificationPage(pageId, true, std::move(caption)), m_strDescription(std::move(description)) {
    m_nGroupId = 3;
    SetGroupCaption(-1, "FTP Setup...");
    m_nStepCount = stepCount;
    // Controls are registered in display order. The labels carry id -1 because no code of this
    // page addresses them, and the three fields are capped at 255 characters.
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::Label, -1, {}, "FTP &Server:");
    AddEdit(IDC_SERVER, "FtpServerAddress", 255);
    AddControl(ControlKind::Label, -1, {}, "&User Name:");
    AddEdit(IDC_USER, "FtpUserName", 255);
    AddControl(ControlKind::Label, -1, {}, "&Password:");
    AddPassword(IDC_PASSWORD, "FtpPassword", 255);
    AddControl(ControlKind::CheckBox, IDC_PASSIVE, "PassiveFtp", "Use Passive &FTP Transfer");
    AddControl(ControlKind::Note, IDC_TLS_STATE, "FtpTlsState");
}

// Sets the note and redraws at once, so the text is visible while the wait dialog is still up. An
// empty text clears the note.
void CFtpServerPage::ShowTlsState(const std::string& text) {
    Control(IDC_TLS_STATE)->text = text;
    UpdateView();
}

// Returns false without asking when the error is not a certificate refusal or carries no
// fingerprint. Only a Yes answer stores the fingerprint. A storing failure shows its message and
// returns false, so CheckLogin gives up.
bool CFtpServerPage::OfferTrust(const Error& error) {
    auto refusal = inet::CertificateRefusalOf(error);
    if (!refusal || refusal->fingerprint.empty()) return false;
    const std::string question = FillText(
        "Do you want to trust this certificate for %s from now on?\r\n\r\nSHA-256 fingerprint: %s\r\n\r\n"
        "Answer Yes only when your ISP confirmed that this is the fingerprint of its FTP server's certificate.  "
        "The wizard trusts this one certificate for this one server, nothing else.",
        {refusal->server, refusal->fingerprint});
    if (ShowWizardMessage(question, ui::Icon::Question, ui::Buttons::YesNo, 1) != ui::Answer::Yes) return false;
    Status stored = TrustFtpCertificate(refusal->server, refusal->fingerprint);
    if (!stored) ShowWizardMessage(stored.error().message);
    return stored.ok();
}

bool CFtpServerPage::OnInitDialog() { return InitPage(m_strDescription, IDC_DESCRIPTION); }

void CFtpServerPage::OnSetActive() {
    CVerificationPage::OnSetActive();
    UpdateButtons();
}

// The password may stay empty. For example, server "ftp.host" with an empty user name leaves only
// Back.
void CFtpServerPage::UpdateButtons() {
    const bool filled = !Control(IDC_SERVER)->value.empty() && !Control(IDC_USER)->value.empty();
    SetWizardButtons(filled ? (kWizBack | kWizNext) : kWizBack);
}

void CFtpServerPage::OnControlChanged(int controlId) {
    // Another host may run another FTP service: its greeting is checked afresh.
    if (controlId == IDC_SERVER) Settings().m_bOldMicrosoftFtpServer = false;
    // Only the server and user fields decide whether Next is enabled, so password and passive
    // changes skip the update.
    if (controlId == IDC_SERVER || controlId == IDC_USER) UpdateButtons();
}

void CFtpServerPage::DoDataExchange(DataExchange& dx) {
    NetworkSettings& r = Settings();
    dx.Text(IDC_SERVER, r.m_strFtpServerAddress);
    dx.Text(IDC_USER, r.m_strFtpUserName);
    dx.Text(IDC_PASSWORD, r.m_strFtpPassword);
    dx.Check(IDC_PASSIVE, r.m_bPassiveFtp);
}

// Derive reports on bar 0 and lets a cancel at its first step end it with false.
bool CFtpServerPage::Derive() {
    NetworkSettings& r = Settings();
    CWaitDialog& progress = Progress();
    progress.SetStatus("Testing current settings", 0);
    if (progress.SetProgress(1, 0)) return false;
    // Verify tries passive transfers, then active ones, and keeps the mode that worked.
    const bool before = r.m_bPassiveFtp;
    if (Verify(true)) return true;
    // CheckLogin may switch the mode after a good login, and the greeting check can still fail
    // afterwards. Restoring the flag leaves the user's choice as it was.
    r.m_bPassiveFtp = before;
    return false;
}

bool CFtpServerPage::Verify(bool quiet) {
    SetFocusControl(0);  // only this check's failure names a field
    NetworkSettings& r = Settings();
    CWaitDialog& progress = Progress();
    // The bar gets three steps: 0 for the host name, 1 for contacting the host, and 2 for each
    // login attempt.
    const int bar = SelectBar();
    progress.SetStepCount(3, bar);
    progress.SetStatus("Checking the hostname", bar);
    if (progress.SetProgress(0, bar)) return false;

    // Every check returns through this helper. The message appears only when not quiet, but the
    // focus is always moved, so a quiet failure still marks the field.
    auto fail = [&](const std::string& message, int focus) {
        if (!quiet) ShowWizardMessage(message);
        SetFocusControl(focus);
        return false;
    };
    // The address may name a port ("host:port"): a bad one is named as the port.
    std::string host, message;
    int code = 0;
    // Validation also yields the bare host, without the port, for the name lookup.
    if (!CNetworkUtils::ValidateServerAddress(r.m_strFtpServerAddress, "FTP server address", host, message))
        return fail(message, IDC_SERVER);
    if (!CNetworkUtils::CheckHostName(host, code, message))
        return fail(FillText("The wizard is unable to verify the FTP server hostname.  Check the hostname. %s",
                             {message}),
                    IDC_SERVER);
    if (progress.IsCancelled()) return false;
    // Derive calls Verify without the Next button's guard, so an empty user name can still arrive
    // here.
    if (r.m_strFtpUserName.empty()) return fail("An FTP username is required.", IDC_USER);

    progress.SetStatus("Contacting host", bar);
    if (progress.SetProgress(1, bar)) return false;
    // The greeting is checked only after a login worked, and its result becomes Verify's result.
    if (!CheckLogin(quiet, bar)) return false;
    return CheckGreeting();
}

bool CFtpServerPage::CheckLogin(bool quiet, int bar) {
    NetworkSettings& r = Settings();
    CWaitDialog& progress = Progress();
    ProxySession proxy(r);
    SessionPtr session;
    if (!proxy.OpenFtpSession(session)) {
        if (!quiet)
            ShowWizardMessage(FillText("The wizard is unable to establish an internet connection.  The error was \"%s\".",
                                       {ErrorTextOf(proxy.lastError())}));
        return false;
    }
    // Passive transfers first (most machines sit behind a router that refuses the
    // server's data connections), then active ones; the mode that worked is kept.
    const ServerAddress server = SplitServerAddress(r.m_strFtpServerAddress, 21);
    Error error, first;
    bool overTls = false;
    // There are at most two rounds. The second runs only after the user chose to trust a refused
    // certificate.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Clearing first each round keeps a stale error from an earlier round out of the report.
        first = {};
        for (const bool passive : {true, false}) {
            progress.SetStatus(passive ? "Checking the server, username, and password for a passive connection"
                                       : "Checking the server, username, and password for an active connection",
                               bar);
            if (progress.SetProgress(2, bar)) return false;
            bool loggedIn = false;
            error = TryAccount(*session, server, passive, loggedIn, overTls);
            // On success the working mode is saved, and the note tells one of three cases: TLS,
            // plain FTP as set, or plain FTP because the server offers no TLS.
            if (error.code == 0) {
                r.m_bPassiveFtp = passive;
                ShowTlsState(overTls ? "The login went over TLS: the password was encrypted."
                                     : r.m_nFtpTlsMode == kFtpTlsPlain
                                           ? "The login went over plain FTP, as set: the password was not encrypted."
                                           : "The server does not offer FTP over TLS: the login went over plain FTP and "
                                             "the password was not encrypted.");
                return true;
            }
            // Only the passive error is kept, so a failure is always reported with the error of
            // the passive attempt.
            if (passive) first = error;
            // A refused login fails in either mode.
            if (!loggedIn || progress.IsCancelled()) break;
        }
        // A refused certificate: once the user trusts it, the next attempt may pass.
        if (quiet || attempt > 0 || !inet::CertificateRefusalOf(first)) break;
        // The connection failure is shown before the trust question, so the user sees why the
        // certificate was refused.
        ShowWizardMessage(FtpConnectFailureText(r.m_strFtpServerAddress, first));
        if (!OfferTrust(first)) {
            ShowTlsState("The login failed: " + ErrorTextOf(first));
            SetFocusControl(IDC_SERVER);
            return false;
        }
        // The session gets TLS options rebuilt from the settings before the second round.
        session->SetFtpTls(FtpTlsOptionsFor(r));
    }
    // When both modes fail, the note is cleared and the focus follows the passive error. For
    // example, a wrong password puts it on the user field.
    ShowTlsState({});
    if (!quiet) ShowWizardMessage(FtpConnectFailureText(r.m_strFtpServerAddress, first));
    SetFocusControl(FocusForLoginError(first.code));
    return false;
}

Error CFtpServerPage::TryAccount(inet::Session& session, const ServerAddress& server, bool passive, bool& loggedIn,
                                 bool& overTls) {
    NetworkSettings& r = Settings();
    // Only a returned connection counts as logged in. A failed listing therefore still reports
    // loggedIn true, and the caller goes on to active transfers.
    auto connection = AcquireFtpConnection(session, server.host, server.port, r.m_strFtpUserName, r.m_strFtpPassword,
                                           passive);
    loggedIn = static_cast<bool>(connection);
    if (!connection) return connection.error();
    overTls = (*connection)->secure();
    // A new account's home is empty: an empty listing is a good one.
    auto listing = (*connection)->List();
    if (!listing) return listing.error();
    // Only a connection whose listing worked is handed back for reuse.
    ReleaseFtpConnection(std::move(*connection));
    return {};
}

bool CFtpServerPage::CheckGreeting() {
    NetworkSettings& r = Settings();
    // Once the old service has been flagged, later checks pass silently until the server field
    // changes and clears the flag.
    if (r.m_bOldMicrosoftFtpServer) return true;
    ProxySession proxy(r);
    CFtpChmod channel(proxy, r.m_strFtpServerAddress, r.m_strFtpUserName, r.m_strFtpPassword, r.m_bPassiveFtp);
    bool oldServer = false;
    // A greeting that could not be read counts as a pass, just like a newer service.
    if (!channel.CheckGreeting(oldServer) || !oldServer) return true;
    // The flag is set before the warning so the warning appears only once.
    r.m_bOldMicrosoftFtpServer = true;
    ShowWizardMessage(FillText(
        "The version of the Microsoft FTP server running on %s causes problems with the Net Setup Wizard.\r\n"
        "It is recommended that you cancel the Wizard and configure the network settings manually (see Advanced | "
        "Network Settings).\r\nThe problem does not affect the normal operation of Storlane.\r\nPlease contact your "
        "Korvane reseller or Korvane Support as appropriate for further information and assistance.",
        {r.m_strFtpServerAddress}));
    // The warning is shown even when quiet, and false stops both Verify and Derive.
    return false;
}

}  // namespace kor::netwizard
