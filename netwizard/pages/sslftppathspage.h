// CSslFtpPathsPage: the secure server's cgi-bin directory on its FTP server. Bound to
// the secure record; OtherSettings() is the main record.
#pragma once

#include "netwizard/pages/ftppathspage.h"

namespace kor::netwizard {

class CSslFtpPathsPage : public CFtpPathsPage {
public:
    enum : int { IDD = 226 };
    CSslFtpPathsPage();

    // Without a separate secure server, FTP account or cgi-bin the secure site lives in
    // the main one: its paths are the main record's and the page is never shown.
    bool Derive() override;
    // The secure server's web root and catalog are not checked: they are taken to be
    // its login directory.
    bool Verify(bool quiet) override;

private:
    bool HasOwnServer();
};

}  // namespace kor::netwizard
