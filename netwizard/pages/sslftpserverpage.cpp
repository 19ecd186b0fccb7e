// The secure server's FTP account page.
#include "netwizard/pages/sslftpserverpage.h"

namespace kor::netwizard {

CSslFtpServerPage::CSslFtpServerPage()
    : CFtpServerPage(IDD, "Secure Server FTP Account", 4,
                     "How does Storlane reach the web space of your secure server?  Enter the address of the "
                     "secure server's FTP server and the user name and password of its FTP account, or tick the "
                     "box to use the settings of your normal web server.") {
    m_bSecureVariant = true;
    // The box's tick is not read from a record field: OnInitDialog sets it by comparing the two
    // accounts.
    AddControl(ControlKind::CheckBox, IDC_USE_NON_SECURE, "UseNonSecureSettings", "Use the non-secure &Server Settings");
}

// AccountOf and SetAccount move the same five fields, so copying between records, or restoring
// from m_secureAccount, covers exactly these.
CSslFtpServerPage::Account CSslFtpServerPage::AccountOf(const NetworkSettings& record) {
    return {record.m_strFtpServerAddress, record.m_strFtpUserName, record.m_strFtpPassword, record.m_bPassiveFtp,
            record.m_nFtpTlsMode};
}

void CSslFtpServerPage::SetAccount(NetworkSettings& record, const Account& account) {
    record.m_strFtpServerAddress = account.server;
    record.m_strFtpUserName = account.user;
    record.m_strFtpPassword = account.password;
    record.m_bPassiveFtp = account.passive;
    record.m_nFtpTlsMode = account.tlsMode;
}

void CSslFtpServerPage::EnableAccountFields(bool enable) {
    for (int id : {IDC_SERVER, IDC_USER, IDC_PASSWORD, IDC_PASSIVE}) EnableControl(id, enable);
}

bool CSslFtpServerPage::OnInitDialog() {
    // The snapshot is taken before any tick can overwrite the record, so unticking later restores
    // what the secure record held when the page opened.
    m_secureAccount = AccountOf(Settings());
    const NetworkSettings* main = OtherSettings();
    // Ticked only with a main record present and all five fields equal; a different passive flag
    // alone, for example, leaves the box unticked.
    const bool same = main && main->m_strFtpServerAddress == m_secureAccount.server &&
                      main->m_strFtpUserName == m_secureAccount.user &&
                      main->m_strFtpPassword == m_secureAccount.password &&
                      main->m_bPassiveFtp == m_secureAccount.passive && main->m_nFtpTlsMode == m_secureAccount.tlsMode;
    Control(IDC_USE_NON_SECURE)->checked = same;
    EnableAccountFields(!same);
    return CFtpServerPage::OnInitDialog();
}

void CSslFtpServerPage::OnControlChanged(int controlId) {
    if (controlId != IDC_USE_NON_SECURE) {
        CFtpServerPage::OnControlChanged(controlId);
        return;
    }
    (void)UpdateData(true);
    const bool useMain = Control(IDC_USE_NON_SECURE)->checked;
    // Ticked with no main record bound: the record stays as it is, but the fields are still
    // disabled.
    if (useMain && OtherSettings())
        SetAccount(Settings(), AccountOf(*OtherSettings()));
    else if (!useMain)
        SetAccount(Settings(), m_secureAccount);
    EnableAccountFields(!useMain);
    (void)UpdateData(false);
    UpdateButtons();
}

bool CSslFtpServerPage::Derive() {
    NetworkSettings& r = Settings();
    // With a separate server or FTP account the base derivation decides; otherwise the main
    // account is copied when bound and the page is never shown.
    if (r.m_nSslSeparateServer || r.m_nSslSeparateFtp) return CFtpServerPage::Derive();
    if (OtherSettings()) SetAccount(r, AccountOf(*OtherSettings()));
    m_bAlwaysSkip = true;
    return true;
}

}  // namespace kor::netwizard
