// CSslCgiBinUrlPage: the secure server's CGI-BIN address. Bound to the secure record;
// OtherSettings() is the main record.
#pragma once

#include "netwizard/pages/cgibinurlpage.h"

namespace kor::netwizard {

class CSslCgiBinUrlPage : public CCgiBinUrlPage {
public:
    enum : int { IDD = 227 };
    CSslCgiBinUrlPage();
};

}  // namespace kor::netwizard
