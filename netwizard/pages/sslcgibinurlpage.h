// CSslCgiBinUrlPage: the secure server's CGI-BIN address. Bound to the secure record;
// OtherSettings() is the main record. When the secure server shares the web server's
// machine and cgi-bin, the address is the main one in its "https://" form, verified
// with messages.
#pragma once

#include "netwizard/pages/cgibinurlpage.h"

namespace kor::netwizard {

class CSslCgiBinUrlPage : public CCgiBinUrlPage {
public:
    enum : int { IDD = 227 };
    CSslCgiBinUrlPage();

    bool Derive() override;
};

}  // namespace kor::netwizard
