// CFtpServerPage: the FTP account with which the host uploads the site (host, user
// name, password, passive transfers).
//
// Verify (Next, and Derive in the automatic pass) checks the host name, logs in and
// lists the login directory with passive transfers, then with active ones, keeps the
// mode that works, and warns once about the old Microsoft FTP service.
#pragma once

#include <string>

#include "netwizard/frame/verificationpage.h"
#include "netwizard/net/proxysession.h"
#include "platform/inet/inet.h"
#include "platform/result.h"

namespace kor::netwizard {

class CFtpServerPage : public CVerificationPage {
public:
    enum : int {
        IDD = 132,
        IDC_SERVER = 1003,
        IDC_USER = 1004,
        IDC_PASSWORD = 1005,
        IDC_DESCRIPTION = 1006,
        IDC_PASSIVE = 1024,
        IDC_TLS_STATE = 1090,  // how the last login went: over TLS or plain
    };
    CFtpServerPage();

    bool OnInitDialog() override;
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    void DoDataExchange(DataExchange& dx) override;
    bool Derive() override;
    bool Verify(bool quiet) override;

protected:
    CFtpServerPage(int pageId, std::string caption, int stepCount, std::string description);
    // Next only when host and user name are filled in.
    void UpdateButtons();

private:
    // Logs in and lists the login directory; false after the message (unless quiet)
    // with the focus on the field to blame.
    bool CheckLogin(bool quiet, int bar);
    // Logs in and lists the login directory in one transfer mode; loggedIn tells a
    // refused login from a failed transfer, overTls whether the login went over TLS.
    Error TryAccount(inet::Session& session, const ServerAddress& server, bool passive, bool& loggedIn,
                     bool& overTls);
    // The old Microsoft FTP service is named once (also when quiet); false then.
    bool CheckGreeting();
    // After a refused certificate (loud only): asks whether to trust its fingerprint
    // for that server; true when the user did and it was stored.
    bool OfferTrust(const Error& error);
    // The note that says whether the login went over TLS.
    void ShowTlsState(const std::string& text);

    std::string m_strDescription;
};

}  // namespace kor::netwizard
