// CPerlPage: where Perl is on the web server and which extension scripts need.
//
// Verify runs the Perl tests on the server in their order (location, version, POST,
// packages, long GET, outbound HTTP), one test script on the server at a time.
// Derive tries the usual locations with the usual extensions and then asks the server
// itself where Perl is, with a shell script.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class ScriptSession;

class CPerlPage : public CVerificationPage {
public:
    enum : int { IDD = 136, IDC_DESCRIPTION = 1002, IDC_EXTENSION = 1011, IDC_PERL_PATH = 1016 };
    // Thrown inside the tests; the step fails.
    enum CPerlPageException : int { TestFailed = 0 };

    CPerlPage();
    ~CPerlPage() override;

    // The guesses, in the order they are tried.
    static const std::vector<std::string>& PerlLocationGuesses();
    static const std::vector<std::string>& ExtensionGuesses();
    static const std::vector<std::string>& SearchExtensions();

    bool OnInitDialog() override;
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    void DoDataExchange(DataExchange& dx) override;
    bool Derive() override;
    bool Verify(bool quiet) override;

    bool ExtensionRejected() const { return m_bExtensionRejected; }

private:
    void UpdateButtons();
    bool Connect(bool quiet);
    void CleanUp();
    // Uploads a test script in place of the last one; throws TestFailed.
    std::string Upload(bool quiet, const std::string& localName);
    void RunTests(bool quiet, int bar);
    bool Step(const char* status, int position, int bar);
    // One trial of Derive: false also tells the caller to leave the extension.
    bool Trial(const std::string& extension, const std::string& perlPath, bool& nextExtension);
    std::vector<std::string> SearchServer(int& counter);

    bool m_bExtensionRejected = false;
    // The location test showed that the server does not run the script at all (not
    // found, refused, no answer): other Perl paths cannot help with this extension.
    bool m_bScriptNotRun = false;
    // The last Verify ran the location and version scripts with its Perl path and
    // extension: a later test that failed is about the server, which no other pair
    // changes.
    bool m_bScriptRan = false;
    bool m_bConnectFailed = false;  // the last Verify could not reach the servers
    std::unique_ptr<ScriptSession> m_session;
    bool m_bGuessing = false;  // Derive keeps the connections between its trials
};

}  // namespace kor::netwizard
