// The secure server's FTP account page.
#include "netwizard/pages/sslftpserverpage.h"

namespace kor::netwizard {

CSslFtpServerPage::CSslFtpServerPage()
    : CFtpServerPage(IDD, "Secure Server FTP Account", 4,
                     "How does Storlane reach the web space of your secure server?  Enter the address of the "
                     "secure server's FTP server and the user name and password of its FTP account, or tick the "
                     "box to use the settings of your normal web server.") {
    m_bSecureVariant = true;
    AddControl(ControlKind::CheckBox, IDC_USE_NON_SECURE, "UseNonSecureSettings", "Use the non-secure &Server Settings");
}

}  // namespace kor::netwizard
