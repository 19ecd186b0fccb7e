// CSslFtpPathsPage: the secure server's cgi-bin directory on its FTP server. Bound to
// the secure record; OtherSettings() is the main record.
#pragma once

#include "netwizard/pages/ftppathspage.h"

namespace kor::netwizard {

class CSslFtpPathsPage : public CFtpPathsPage {
public:
    enum : int { IDD = 226 };
    CSslFtpPathsPage();
};

}  // namespace kor::netwizard
