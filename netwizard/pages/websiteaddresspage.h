// CWebSiteAddressPage: the address ("URL") of the user's web site.
//
// Verify asks the server for the address (HEAD, through the record's proxy settings),
// keeps its Server header as WebServerSoftware and follows its redirections (after
// asking, unless quiet). Derive verifies the address there is, or guesses one on the
// FTP server's host.
#pragma once

#include <string>

#include "netwizard/frame/verificationpage.h"
#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

class CWebSiteAddressPage : public CVerificationPage {
public:
    enum : int { IDD = 133, IDC_DESCRIPTION = 1006, IDC_ADDRESS = 1008 };
    // Outcomes of one attempt of Verify.
    enum CWebSiteAddressException : int { Failed = 0, TryAgain = 1, Verified = 2 };
    // A quiet Verify gives up after this many attempts (a redirection loop).
    static constexpr int kMaxQuietAttempts = 100;

    CWebSiteAddressPage();

    bool OnInitDialog() override;
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    // The address is stored without a final catalog directory and with a final "/".
    void DoDataExchange(DataExchange& dx) override;
    bool Derive() override;
    bool Verify(bool quiet) override;

protected:
    CWebSiteAddressPage(int pageId, std::string caption, int stepCount);
    // True for the secure variant and when the whole site runs under SSL.
    bool SslRequired();

private:
    CWebSiteAddressException Attempt(bool quiet, int bar);
    // Judges a 301 to 303 answer: the new address, when it is taken, goes into the record.
    CWebSiteAddressException FollowRedirect(bool quiet, const std::string& location, const ParsedUrl& current);
    void UpdateButtons();
};

}  // namespace kor::netwizard
