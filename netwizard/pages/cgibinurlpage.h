// CCgiBinUrlPage: the address through which the web server runs the site's scripts.
//
// Verify uploads the basic CGI test script into the cgi-bin by FTP and requests it
// through the address: a script that runs, or that the server finds and fails on
// (500), proves it. A server that hands the script out as it is gets it again under
// the next extension the Perl page knows (".cgi" after ".pl"); one that runs none of
// them is named for it, and its address is not blamed. Redirections are followed after asking; a CGI host that is another
// name of the web site's machine takes the web site's name; a CGI host of its own is
// checked for serving the web site's pages (Codebase). Derive tries a grid of Perl
// locations, bases and cgi-bin names.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "netwizard/frame/verificationpage.h"
#include "platform/result.h"

namespace kor::netwizard {

class ScriptSession;
struct ParsedUrl;

// The usual names of a cgi-bin directory, in the order they are tried.
std::vector<std::string> CgiBinDirectoryGuesses(const std::string& ftpUser);

class CCgiBinUrlPage : public CVerificationPage {
public:
    enum : int { IDD = 135, IDC_DESCRIPTION = 1000, IDC_ADDRESS = 1015 };
    // Outcomes of one attempt of the basic CGI test.
    enum CCgiBinUrlPageException : int { Proved = 0, Failed = 1, TryAgain = 2 };

    CCgiBinUrlPage();
    ~CCgiBinUrlPage() override;

    bool OnInitDialog() override;
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    // The address is stored with a final "/".
    void DoDataExchange(DataExchange& dx) override;
    bool Derive() override;
    bool Verify(bool quiet) override;

    // The Perl path the basic test script is filled with.
    const std::string& TestPerlPath() const { return m_strTestPerlPath; }

protected:
    CCgiBinUrlPage(int pageId, std::string caption, int stepCount);
    // True for the secure variant and when the whole site runs under SSL.
    bool HttpsExpected();

private:
    struct Guessing;  // what Derive keeps between its trials

    void UseWebSiteHostName();
    // The SSL rules and the address's form; repairs it in place.
    bool CheckAddressRules(bool quiet);
    bool UploadBasicTest(bool quiet, ScriptSession& session, const std::string& serverName);
    // Uploads and runs the basic test under each script extension the Perl page knows
    // (".pl" first) while the server hands the script out instead of running it.
    bool ProveAddress(bool quiet, ScriptSession& session, int bar);
    bool RunBasicCgiTest(bool quiet);
    CCgiBinUrlPageException Attempt(bool quiet);
    CCgiBinUrlPageException FollowRedirect(bool quiet, const std::string& location, const ParsedUrl& testUrl);
    void OnNetworkFailure(bool quiet, const Error& error, const std::string& cgiHost);
    void SameMachineCheck();
    void Refresh();
    bool TryGuesses();

    std::map<std::string, std::string> m_mapWarnedHosts;  // web host -> CGI host warned about
    std::string m_strTestPerlPath = "/usr/bin/perl";
    bool m_bStopGuessing = false;
    bool m_bProvedPerl = false;  // the last test that passed ran the script (200 and its marker)
    bool m_bScriptNotRun = false;  // the last attempt got the script's own text back
    std::string m_strScriptName;   // the basic test's name on the server (its extension varies)
    std::unique_ptr<Guessing> m_guessing;  // only while Derive runs
};

}  // namespace kor::netwizard
