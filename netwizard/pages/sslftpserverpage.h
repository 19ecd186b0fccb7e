// CSslFtpServerPage: the secure server's FTP account, or the normal server's when the
// secure site is uploaded with it. Bound to the secure record; OtherSettings() is the
// main record.
#pragma once

#include "netwizard/pages/ftpserverpage.h"

namespace kor::netwizard {

class CSslFtpServerPage : public CFtpServerPage {
public:
    enum : int { IDD = 225, IDC_USE_NON_SECURE = 1037 };
    CSslFtpServerPage();
};

}  // namespace kor::netwizard
