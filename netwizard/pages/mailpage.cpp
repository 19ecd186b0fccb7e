// The mail page.
#include "netwizard/pages/mailpage.h"

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/waitdialog.h"
#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/pages/flagscope.h"
#include "netwizard/pages/scriptsession.h"
#include "netwizard/probes/mailtest.h"
#include "netwizard/probes/pagevariables.h"
#include "netwizard/probes/scriptupload.h"
#include "netwizard/probes/testcatalogue.h"
#include "netwizard/probes/testfiles.h"
#include "platform/registry.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescription =
    "Would you like to have mail sent to you when new orders arrive? Or send mail to your customers confirming "
    "their order?  If so, what is the address of your ISP's SMTP mail server?  This is the server that handles out "
    "going mail.  Note that you will only receive an email for the first new order since your last download (not "
    "an email with every new order).  If this test is successful, you will receive a test message at the account "
    "specified.";

// Drops leading spaces and tabs only. Trailing blanks stay, and an all-blank text becomes empty: "
// mail:25 " gives "mail:25 ".
std::string WithoutLeadingBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Messages are shown only when not quiet; the warning icon is the default.
void Show(bool quiet, const std::string& text, ui::Icon icon = ui::Icon::Warning) {
    if (!quiet) ShowWizardMessage(text, icon);
}

// A string value under HKEY_CURRENT_USER, or an empty string when the read gives no result or no
// value.
std::string MailClientValue(const char* key, const char* name) {
    reg::Hive hive;
    auto value = hive.GetString(reg::Root::CurrentUser, key, name);
    return value && *value ? **value : std::string();
}

}  // namespace

CMailPage::CMailPage() : CVerificationPage(IDD, true, "Mail Server") {
    m_nGroupId = 10;
    SetGroupCaption(-1, "Email Setup...");
    m_nStepCount = 2;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::CheckBox, IDC_VENDOR_MAIL, "VendorMailFlag", "&Yes, send me an email when a new order arrives.");
    AddControl(ControlKind::CheckBox, IDC_CUSTOMER_MAIL, "CustomerMailFlag",
               "&Send the public customer an email on placing an order.");
    AddControl(ControlKind::Label, -1, {}, "My &Email Address:");
    AddEdit(IDC_EMAIL, "EmailAddress", 255);
    AddControl(ControlKind::Label, -1, {}, "S&MTP Server:");
    AddEdit(IDC_SMTP_SERVER, "SmtpServerAddress", 255, kFieldHostAndPort);
    // The note starts hidden; OnInitDialog shows it with its own text when the record has customer
    // accounts.
    AddControl(ControlKind::Note, IDC_NOTE, "CustomerAccountsNote").visible = false;
    AddControl(ControlKind::CheckBox, IDC_AUTH_REQUIRED, "SmtpAuthRequired", "User name and Password Re&quired");
    AddControl(ControlKind::Label, -1, {}, "&Username:");
    AddEdit(IDC_SMTP_USER, "SmtpUserName", 255);
    AddControl(ControlKind::Label, -1, {}, "&Password:");
    AddPassword(IDC_SMTP_PASSWORD, "SmtpPassword", 255);
}

bool CMailPage::OnInitDialog() {
    if (Settings().m_bCustomerAccounts) {
        PageControl* note = Control(IDC_NOTE);
        note->text = "Specify an SMTP server to be used for sending emails to account customers.";
        note->visible = true;
    }
    return InitPage(kDescription, IDC_DESCRIPTION);
}

void CMailPage::EnableLogin(bool enable) {
    EnableControl(IDC_SMTP_USER, enable);
    EnableControl(IDC_SMTP_PASSWORD, enable);
}

void CMailPage::UpdateButtons() {
    const bool vendor = Control(IDC_VENDOR_MAIL)->checked;
    const bool customer = Control(IDC_CUSTOMER_MAIL)->checked;
    // The address field is usable only for mail to the merchant.
    EnableControl(IDC_EMAIL, vendor);
    const bool noAddress = WithoutLeadingBlanks(Control(IDC_EMAIL)->value).empty();
    const bool noServer = WithoutLeadingBlanks(Control(IDC_SMTP_SERVER)->value).empty();
    bool next = true;
    // Vendor mail needs both a non-blank address and a non-blank server, and customer mail needs a
    // server. Otherwise, when a login is required, both user name and password must be non-empty.
    // Example: with only customer mail ticked and a server of "  ", just Back is offered.
    if ((vendor && (noAddress || noServer)) || (customer && noServer))
        next = false;
    else if (Control(IDC_AUTH_REQUIRED)->checked)
        next = !Control(IDC_SMTP_USER)->value.empty() && !Control(IDC_SMTP_PASSWORD)->value.empty();
    SetWizardButtons(next ? kWizBack | kWizNext : kWizBack);
}

void CMailPage::OnSetActive() {
    CVerificationPage::OnSetActive();
    UpdateButtons();
}

void CMailPage::OnControlChanged(int controlId) {
    // Only the login box changes which fields are usable; every control change recomputes the
    // buttons.
    if (controlId == IDC_AUTH_REQUIRED) EnableLogin(Control(IDC_AUTH_REQUIRED)->checked);
    UpdateButtons();
}

void CMailPage::DoDataExchange(DataExchange& dx) {
    NetworkSettings& r = Settings();
    dx.Check(IDC_VENDOR_MAIL, r.m_nVendorMailFlag);
    dx.Check(IDC_CUSTOMER_MAIL, r.m_nCustomerMailFlag);
    dx.Check(IDC_AUTH_REQUIRED, r.m_nSmtpAuthRequired);
    dx.Text(IDC_SMTP_SERVER, r.m_strSmtpServerAddress);
    dx.Text(IDC_EMAIL, r.m_strEmailAddress);
    dx.Text(IDC_SMTP_USER, r.m_strSmtpUserName);
    dx.Text(IDC_SMTP_PASSWORD, r.m_strSmtpPassword);
    // On loading, the login fields follow the stored flag; on saving, no control is enabled or
    // disabled.
    if (!dx.Saving()) EnableLogin(r.m_nSmtpAuthRequired == 1);
}

bool CMailPage::CheckInput(bool quiet) {
    NetworkSettings& r = Settings();
    std::string host, message;
    // The SMTP server may name its port ("host:port", for a submission port).
    if (!CNetworkUtils::ValidateServerAddress(r.m_strSmtpServerAddress, "SMTP server address", host, message)) {
        Show(quiet, message);
        return false;
    }
    // The address is checked only for merchant mail; customer mail alone does not need it.
    if (r.m_nVendorMailFlag && !CNetworkUtils::IsValidMailAddress(r.m_strEmailAddress)) {
        Show(quiet, CNetworkUtils::MailAddressProblem(r.m_strEmailAddress));
        SetFocusControl(IDC_EMAIL);
        return false;
    }
    if (r.m_nSmtpAuthRequired == 1) {
        const std::string& user = r.m_strSmtpUserName;
        const std::string& password = r.m_strSmtpPassword;
        const char* problem = nullptr;
        // The first failing rule gives the message: empty, then longer than kMaxCredentialLength,
        // then characters outside printable ASCII. For example, a 65-character user name gets the
        // length message.
        if (user.empty() || password.empty())
            problem = "SMTP Username/Password can not be empty.";
        else if (user.size() > kMaxCredentialLength || password.size() > kMaxCredentialLength)
            problem = "SMTP Username/Password can not be longer than 64 characters.";
        else if (!CNetworkUtils::IsPrintableAscii(user) || !CNetworkUtils::IsPrintableAscii(password))
            problem = "SMTP Username/Password characters can be in the range '!'(ASCII(33)) - '~'(ASCII(126))";
        if (problem) {
            Show(quiet, problem, ui::Icon::Error);
            SetFocusControl(IDC_SMTP_USER);
            return false;
        }
    }
    int code = 0;
    // The host lookup comes after every check of the typed text, so a typing mistake is reported
    // before any lookup.
    if (!CNetworkUtils::CheckHostName(host, code, message)) {
        Show(quiet, FillText("Error verifying the mail server address.  Check the address, your network connection, "
                             "and your network DNS configuration.  %s",
                             {message}));
        return false;
    }
    return true;
}

bool CMailPage::Verify(bool quiet) {
    NetworkSettings& r = Settings();
    // The trimmed server address is written back to the record, so the later tests use it.
    r.m_strSmtpServerAddress = WithoutLeadingBlanks(r.m_strSmtpServerAddress);
    const bool mailWanted = r.m_nVendorMailFlag || r.m_nCustomerMailFlag;
    // No mail is wanted and no server is given: there is nothing to test, and the page passes.
    if (!mailWanted && r.m_strSmtpServerAddress.empty()) return true;
    const int bar = SelectBar();
    if (!CheckTestFile(quiet, kMailTestScript, TestFileMode::Text, kTestScriptVersion)) return false;
    CWaitDialog& progress = Progress();
    // Four positions on the chosen bar: 0 for the input checks, and 1 to 3 in RunMailTest.
    progress.SetStepCount(4, bar);
    SetFocusControl(IDC_SMTP_SERVER);
    // A server with no mail wanted passes without a test, unless the record has customer accounts.
    if (!mailWanted && !r.m_bCustomerAccounts) return true;
    progress.SetStatus("Checking the hostname and email address", bar);
    // SetProgress returning true stops the check with failure, here and at each later step.
    if (progress.SetProgress(0, bar)) return false;
    // A cancel noticed after the input checks also fails.
    if (!CheckInput(quiet) || progress.IsCancelled()) return false;
    return RunMailTest(quiet, bar);
}

// Connects, uploads the test script and both modules with the same variables, then runs
// TestMailServer. A PermissionsNotSet upload error also ends the wizard; any other upload error
// only fails.
bool CMailPage::RunMailTest(bool quiet, int bar) {
    NetworkSettings& r = Settings();
    CWaitDialog& progress = Progress();
    progress.SetStatus("Contacting host", bar);
    if (progress.SetProgress(1, bar)) return false;
    ScriptSession session(r);  // deletes the three files, whatever happens
    if (!session.Connect(quiet, &progress)) return false;
    progress.SetStatus("Uploading test script", bar);
    if (progress.SetProgress(2, bar)) return false;
    // The modules go up under names of their own, so the shop's live copies stay.
    const MailModuleNames modules = NewMailModuleNames();
    // The variables are built with the new module names and go into all three uploads.
    ScriptVariables variables = MailTestVariables(r, modules);
    const std::string script = ServerScriptName(r, kMailTestScript);
    try {
        session.Upload(quiet, kMailTestScript, script, variables, &progress);
        session.Upload(quiet, kSmtpAuthModule, modules.smtpAuthFile(), variables, &progress);
        session.Upload(quiet, kDigestModule, modules.digestFile(), variables, &progress);
    } catch (CNetworkUtils::CNetworkUtilsException code) {
        if (code == CNetworkUtils::PermissionsNotSet) EndWizardWithError();
        return false;
    }
    progress.SetStatus("Checking the mail server and email address", bar);
    if (progress.SetProgress(3, bar)) return false;
    return TestMailServer(session.Context(quiet, &progress), script);
}

bool CMailPage::Derive() {
    // The file check is quiet, so Derive shows no messages.
    if (!CheckTestFile(true, kMailTestScript, TestFileMode::Text, kTestScriptVersion)) return false;
    CWaitDialog& progress = Progress();
    progress.SetStatus("Testing current settings", 0);
    if (progress.SetProgress(1, 0)) return false;
    NetworkSettings& r = Settings();
    // The current record is verified only when some mail is wanted or the record has customer
    // accounts; the check is quiet and runs on the second bar through m_bUsesSecondBar.
    if (r.m_nVendorMailFlag || r.m_nCustomerMailFlag || r.m_bCustomerAccounts) {
        FlagScope secondBar(m_bUsesSecondBar, true);
        if (Verify(true)) return true;
        // A wizard that has ended with an error stops Derive before anything is proposed.
        if (Sheet().HasEndedWithError()) return false;
    }
    // Only empty fields take the mail client's values, so values already given stay; Derive
    // reports failure in every case that reaches here.
    if (r.m_strSmtpServerAddress.empty()) r.m_strSmtpServerAddress = MailClientValue(kMailClientServicesKey, "SMTP_Server");
    if (r.m_strEmailAddress.empty()) r.m_strEmailAddress = MailClientValue(kMailClientUserKey, "User_Addr");
    return false;
}

}  // namespace kor::netwizard
