// The mail page.
#include "netwizard/pages/mailpage.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescription =
    "Would you like to have mail sent to you when new orders arrive? Or send mail to your customers confirming "
    "their order?  If so, what is the address of your ISP's SMTP mail server?  This is the server that handles out "
    "going mail.  Note that you will only receive an email for the first new order since your last download (not "
    "an email with every new order).  If this test is successful, you will receive a test message at the account "
    "specified.";
}  // namespace

CMailPage::CMailPage() : CVerificationPage(IDD, true, "Mail Server") {
    m_nGroupId = 10;
    SetGroupCaption(-1, "Email Setup...");
    m_nStepCount = 2;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::CheckBox, IDC_VENDOR_MAIL, "VendorMailFlag", "&Yes, send me an email when a new order arrives.");
    AddControl(ControlKind::CheckBox, IDC_CUSTOMER_MAIL, "CustomerMailFlag",
               "&Send the public customer an email  on placing an order.");
    AddControl(ControlKind::Label, -1, {}, "My &Email Address:");
    AddEdit(IDC_EMAIL, "EmailAddress", 255);
    AddControl(ControlKind::Label, -1, {}, "S&MTP Server:");
    AddEdit(IDC_SMTP_SERVER, "SmtpServerAddress", 255, kFieldHostName);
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

void CMailPage::OnControlChanged(int controlId) {
    if (controlId == IDC_AUTH_REQUIRED) EnableLogin(Control(IDC_AUTH_REQUIRED)->checked);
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
    if (!dx.Saving()) EnableLogin(r.m_nSmtpAuthRequired == 1);
}

}  // namespace kor::netwizard
