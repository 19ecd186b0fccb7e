// The FTP account page.
#include "netwizard/pages/ftpserverpage.h"

namespace kor::netwizard {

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
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::Label, -1, {}, "FTP &Server:");
    AddEdit(IDC_SERVER, "FtpServerAddress", 255);
    AddControl(ControlKind::Label, -1, {}, "&User Name:");
    AddEdit(IDC_USER, "FtpUserName", 255);
    AddControl(ControlKind::Label, -1, {}, "&Password:");
    AddPassword(IDC_PASSWORD, "FtpPassword", 255);
    AddControl(ControlKind::CheckBox, IDC_PASSIVE, "PassiveFtp", "Use Passive &FTP Transfer");
}

bool CFtpServerPage::OnInitDialog() { return InitPage(m_strDescription, IDC_DESCRIPTION); }

void CFtpServerPage::DoDataExchange(DataExchange& dx) {
    NetworkSettings& r = Settings();
    dx.Text(IDC_SERVER, r.m_strFtpServerAddress);
    dx.Text(IDC_USER, r.m_strFtpUserName);
    dx.Text(IDC_PASSWORD, r.m_strFtpPassword);
    dx.Check(IDC_PASSIVE, r.m_bPassiveFtp);
}

}  // namespace kor::netwizard
