// CFtpPathsPage: where the cgi-bin and the web root directories are on the FTP server.
// In a brochure-only wizard the page asks for the web root alone.
//
// Derive searches the FTP account for the web root (the usual names and the names in
// the web site address) and the cgi-bin (the usual names, in the login directory and
// on the way down to the web root). Verify proves both with test files: the cgi-bin
// can be written and read back unchanged (no filter software in the way), a page put
// into the web root comes back over HTTP through the web site address, the applet
// files survive the trip, and the catalog directory "kcatalog" exists (created when
// missing) and can be written, fetched, read and cleaned. The tree beside the fields
// shows the account's folders for choosing by hand.
//
// Every test file is removed again whatever happens, except the web site test page
// after a good web root check: the CGI-BIN address page fetches it later, so it stays
// until the page goes (then it is removed too).
#pragma once

#include <string>

#include "netwizard/frame/verificationpage.h"
#include "netwizard/net/connections.h"
#include "netwizard/pages/ftpdirectorytree.h"

namespace kor::netwizard {

class CFtpPathsPage : public CVerificationPage {
public:
    enum : int {
        IDD = 134,
        IDC_TREE = 1009,
        IDC_CGI_BIN = 1010,
        IDC_COPY_CGI_BIN = 1011,
        IDC_WEB_ROOT = 1012,
        IDC_COPY_WEB_ROOT = 1013,
        IDC_DESCRIPTION = 1014,
        IDC_CGI_BIN_LABEL = 1016,
        IDC_WEB_ROOT_LABEL = 1017,
        IDC_CGI_BIN_HINT = 1018,
        IDC_WEB_ROOT_HINT = 1019,
        IDC_MODE_NOTE = 1030,  // says so when the catalog directory was made writable for everybody
    };

    // The test files the page writes, and what they hold.
    static constexpr const char* kCgiTestFile = "KorvaneCgiTest.txt";
    static constexpr const char* kWebSiteTestPage = "KorvaneWebSiteTest.html";
    static constexpr const char* kAppletTestPage = "KorvaneAppletTest.html";
    static constexpr const char* kCatalogTestPage = "KorvaneStorlaneTest.html";
    static constexpr const char* kWebSiteTestPageText =
        "<HTML><BODY>This is a test page from Korvane Storlane.</BODY></HTML>";
    static constexpr const char* kAppletTestPageText =
        "<HTML><BODY>This is a test page from Korvane Storlane.<APPLET "
        "CODE=\"COM.Korvane.Storlane.EA.class\"></APPLET></BODY></HTML>";
    // Words that internet filter software censors: a filter between the machine and
    // the server changes them on the way.
    static constexpr const char* kCgiTestFileText = "Tests for CyberSitter type file corruption: fuck sex porn";
    // A directory the catalog directory test creates and removes.
    static constexpr const char* kDirectoryTestName = "COM";

    CFtpPathsPage();
    ~CFtpPathsPage() override;

    bool OnInitDialog() override;
    // Connects, rebuilds the tree when the FTP account changed, updates the buttons.
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    // ">>": the folder selected in the tree into its field.
    void OnCommand(int controlId) override;
    // Field 1010 is the cgi-bin path (the web root path in a brochure-only wizard), field
    // 1012 the web root path relative to the cgi-bin. Saved paths end in "/"; the web
    // root loses a final catalog directory.
    void DoDataExchange(DataExchange& dx) override;
    bool Derive() override;
    bool Verify(bool quiet) override;

    CFtpDirectoryTree& Tree() { return m_tree; }

    // The steps of Derive and Verify (messages only when not quiet).
    // The web root as an absolute path ending in "/": the login directory and the
    // folders found there by the names of WebRootCandidates.
    std::string SearchWebRoot();
    bool VerifyCgiBinPath(bool quiet);
    bool VerifyWebRoot(bool quiet);
    bool VerifyWebRootByHttp(bool quiet);
    bool VerifyCatalogDirectory(bool quiet);
    bool AppletFileTest(bool quiet, const std::string& name);
    // Makes the catalog directory writable for everybody ("0777"). A refusal that
    // matters is shown, sets always-skip and ends the wizard; false then.
    bool FixCatalogPermissions();

    // Which messages a failed download shows.
    enum class DownloadTexts { WebRoot, Applet, Catalog };
    // GETs address over the page's HTTP connection; true with the whole body for a
    // 200, else false after the message of the texts for what went wrong.
    bool DownloadByHttp(bool quiet, DownloadTexts texts, const std::string& address, std::string& body);

protected:
    CFtpPathsPage(int pageId, std::string caption, int stepCount);
    bool WebRootShown();
    // Opens the FTP connection (reading the login directory into FtpLoginDirectory) and,
    // except for the secure page, the HTTP connection to the web site.
    bool Connect(bool quiet);
    void CloseConnections();
    void UpdateButtons();
    // The applet files can be read from the data directory.
    bool AppletFilesPresent();

private:
    // Derive's search for the cgi-bin below the login directory and on the way down to
    // webRoot; "" when no usual name is found.
    std::string FindCgiBin(const std::string& webRoot);
    bool StartDirectoryCheck(bool quiet, const std::string& path, const char* missingText);
    bool CatalogStep(bool quiet, bool (CFtpPathsPage::*step)(bool));
    bool WriteCatalogTestPage(bool quiet);
    bool FetchCatalogTestPage(bool quiet);
    bool ReadCatalogTestPage(bool quiet);
    bool RemoveCatalogTestPage(bool quiet);
    bool TestCatalogSubdirectory(bool quiet);
    bool EnterCatalogDirectory(bool quiet);
    bool Step();  // StepProgress on the bar of the running Verify; true when cancelled
    // The web site test page left on the server by a good web root check is removed.
    void RemoveWebSiteTestPage();

    SessionPtr m_ftpSession;
    FtpConnectionPtr m_ftp;
    SessionPtr m_httpSession;
    HttpConnectionPtr m_http;
    CFtpDirectoryTree m_tree;
    std::string m_treeServer, m_treeUser, m_treePassword;  // the account the tree shows
    bool m_bCgiBinVerified = false;
    bool m_bWebRootVerified = false;
    std::string m_strWebSiteTestPageLeftIn;  // absolute folder; "" when none is left
    int m_nBar = 0;                          // the bar the running Verify reports on
};

}  // namespace kor::netwizard
