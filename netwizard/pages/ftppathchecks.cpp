// The directories page's checks: the cgi-bin, the web root over FTP and HTTP, the
// applet files and the catalog directory, each with its test files.
#include <cerrno>

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/waitdialog.h"
#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/pages/catalogmode.h"
#include "netwizard/pages/ftppathspage.h"
#include "netwizard/pages/remotetestfile.h"
#include "netwizard/probes/testcatalogue.h"
#include "netwizard/probes/testfiles.h"

namespace kor::netwizard {

namespace {

// Checks the FTP directory paths the directories page holds by writing test files over FTP and
// reading them back. The cgi-bin is read back over FTP; the web root, the applet files and the
// catalog directory are also fetched over HTTP through the web site address. Both path checks
// start in the login directory through StartDirectoryCheck. VerifyWebRoot then runs the HTTP
// check, enters or creates the catalog directory, and runs the catalog steps through CatalogStep,
// which retries a failing step after widening the directory's mode. A true Step() stops every
// stage with false, and all messages go through Say.
constexpr const char* kLoginDirectoryFailed =
    "The wizard is unable to change directories to the default login directory on the remote \r\nserver (%s).  "
    "\r\n%s";
constexpr const char* kCgiBinRefused =
    "Your FTP account does not have permission to write to the specified CGI-BIN directory.  \r\nContact your ISP "
    "or system administrator and ask them to check the directory permissions.  \r\nThe server reported: %s";
constexpr const char* kWebRootRefused =
    "Your FTP account does not have permission to write to the web root directory.  Please contact \r\nyour system "
    "administrator or ISP to have the directory permissions corrected.  \r\n%s";
constexpr const char* kCatalogRefused =
    "Your FTP account does not have permission to write to the catalog sub-directory of your web root directory.  "
    "Please contact \r\nyour system administrator or ISP to have the directory permissions corrected.  \r\n%s";
constexpr const char* kAppletFilter =
    "Warning:  There appears to be a Java applet filter between this machine and your web site.  If you choose "
    "off-line credit card orders with Korvane encryption as your security method, you will not be able to test the "
    "encryption applet from this machine.  %s was corrupted.";

// A quiet check shows nothing, so it reports failure only through its return value.
void Say(bool quiet, const std::string& text) {
    if (!quiet) ShowWizardMessage(text);
}

// A refused catalog operation names the catalog and web root directories; any other
// failure is a connection problem.
std::string CatalogFailureText(const char* refusal, const std::string& webRoot, const Error& error) {
    // kErrorExtendedError is taken as the server's refusal, and the refusal text gets three fills:
    // the catalog directory name, the web root path and the error text.
    if (error.code == inet::kErrorExtendedError)
        return FillText(refusal, {CNetworkUtils::kCatalogDirectory, webRoot, ErrorTextOf(error)});
    return FillText("The wizard received an error connecting to the FTP server during testing.  Try again later or "
                    "contact your system administrator or ISP to resolve the situation.  The specific error was: %s",
                    {ErrorTextOf(error)});
}

// The messages of one row of the download texts.
struct DownloadMessages {
    const char* unexpected;  // "%s": the error
    // Shown for 204, 301, 302, 303 and 404 replies with the server's reason phrase appended, so it
    // has no fill of its own.
    const char* notFound;
    // Shown for 401 and 403 replies and is likewise followed by the reason phrase.
    const char* forbidden;
    const char* otherStatus;  // "%d": the status
};

// The web root and applet rows share this text; it ends with a label, and the reason phrase
// appended in DownloadByHttp completes it.
constexpr const char* kWebRootNotFound =
    "Either your web root directory path or web site address appears to be incorrect.  The net setup wizard "
    "attempted to upload a file to the web root directory and download it via the web server but the web server "
    "reported that the file was not found.  The specific web server message was:  ";
constexpr const char* kWebRootForbidden =
    "Either your web site address is incorrect or your web server is misconfigured.  The web server \r\nis not "
    "allowing the wizard to download a sample file.  ";

// Picks the message row for a download; any value other than Applet or Catalog falls through to
// the web root row.
DownloadMessages MessagesFor(CFtpPathsPage::DownloadTexts texts) {
    switch (texts) {
    case CFtpPathsPage::DownloadTexts::Applet:
        return {"The wizard is unable to verify the applet environment.  The server returned an unexpected response: "
                "%s  Contact your network administrator or ISP or try again.  ",
                kWebRootNotFound, kWebRootForbidden,
                "The wizard is unable to verify applet environment.  The server returned an unexpected response (%d). "
                " Contact your network administrator or ISP or try again.  "};
    case CFtpPathsPage::DownloadTexts::Catalog:
        return {"The wizard is unable to verify your catalog directory and catalog site address.  The server returned "
                "an unexpected response: %s.  Contact your network administrator or ISP or try again.  ",
                "Either your web root directory or web site address appears to be incorrect.  The wizard can not "
                "locate a sample file it uploaded to your catalog directory.",
                "Either your web site address is incorrect or your web server is misconfigured.  The web server "
                "\r\nis not allowing the wizard to download a sample file from the catalog directory.  ",
                "The wizard is unable to verify your catalog directory and catalog site address.  The server returned "
                "an unexpected response (%d).  Contact your network administrator or ISP or try again.  "};
    case CFtpPathsPage::DownloadTexts::WebRoot:
    default:
        return {"The wizard is unable to verify your web root and web site address.  The server returned an "
                "unexpected response: %s  Contact your network administrator or ISP or try again.  ",
                kWebRootNotFound, kWebRootForbidden,
                "The wizard is unable to verify your web root directory and web site address.  The server returned an "
                "unexpected response (%d).  Contact your network administrator or ISP or try again.  "};
    }
}

}  // namespace

// ---- The cgi-bin ----------------------------------------------------------------------

// Both directory checks start alike: connected, the path given, in the login directory.
bool CFtpPathsPage::StartDirectoryCheck(bool quiet, const std::string& path, const char* missingText) {
    NetworkSettings& r = Settings();
    // Connect stores the login directory in the record again, and the next step changes into it; a
    // true Step() ends the check without a message.
    if (!Connect(quiet) || Step()) return false;
    if (path.empty()) {
        Say(quiet, missingText);
        return false;
    }
    Error error;
    // Relative field paths are resolved from the login directory, so the session is moved there
    // first, whatever directory an earlier check left it in.
    if (!SetFtpDirectory(*m_ftp, r.m_strFtpLoginDirectory, &error)) {
        Say(quiet, FillText(kLoginDirectoryFailed, {r.m_strFtpLoginDirectory, ErrorTextOf(error)}));
        return false;
    }
    return !Step();
}

bool CFtpPathsPage::VerifyCgiBinPath(bool quiet) {
    NetworkSettings& r = Settings();
    if (!StartDirectoryCheck(quiet, r.m_strFtpPathToCgiBin, "The CGI-BIN path must be set.")) return false;
    Error error;
    if (!SetFtpDirectory(*m_ftp, r.m_strFtpPathToCgiBin, &error)) {
        Say(quiet, FillText("The wizard is unable to change directories to the specified CGI-BIN directory (%s). "
                            "\r\nCheck the path. %s",
                            {r.m_strFtpPathToCgiBin, ErrorTextOf(error)}));
        return false;
    }
    if (Step()) return false;
    // The server's current directory after the change gives the absolute cgi-bin path, which is
    // stored in the record for the test upload below.
    if (!GetFtpDirectory(*m_ftp, r.m_strFtpAbsolutePathToCgiBin)) {
        Say(quiet, "The wizard is unable to retrieve the absolute path of the CGI-BIN directory.");
        return false;
    }

    // The text is written and read back in ASCII mode, and any difference between the two is taken
    // as a filter altering scripts in transit.
    const std::string written = kCgiTestFileText;
    RemoteTestFile file(*m_ftp, r.m_strFtpAbsolutePathToCgiBin, kCgiTestFile);
    if (!WriteFtpFile(*m_ftp, quiet, kCgiBinRefused, kCgiTestFile, written.data(), written.size(),
                      inet::TransferType::Ascii) ||
        Step())
        return false;
    // The file is read back by its plain name, which relies on the session still being in the
    // cgi-bin directory after the write.
    auto read = m_ftp->GetFile(kCgiTestFile, inet::TransferType::Ascii);
    if (!read) {
        Say(quiet, FtpOperationFailureText("The wizard is unable to read a test file that it placed in the CGI-BIN "
                                           "directory.  Try again or \r\ncontact your system administrator or ISP to "
                                           "have them resolve the problem.  The specific error was: \r\n%s",
                                           read.error()));
        return false;
    }
    // The test file is removed before the comparison, so it goes whether or not it matched; the
    // removal result is ignored.
    if (Step()) return false;
    (void)file.Remove();
    // A quiet check passes even when the text differs; only a shown check reports the difference
    // and fails.
    if (*read == written || quiet) return true;
    // An empty read-back is told apart from altered content: empty points to disk space or quota
    // rather than a filter.
    ShowWizardMessage(
        !read->empty()
            ? "Warning:  It appears as if you have CYBERSitter or some other Internet filter software installed.  "
              "\r\nThese filters can corrupt scripts that are sent to the web site.  It is recommended that \r\nyou "
              "disable your filters and try again.  These filters must remain off whenever you are \r\nworking with "
              "your catalog."
            : "Zero length data has been received from the web server while checking internet filter software on "
              "your system.\r\nMost likely there is not enough free space on your server or your disk quota is "
              "exceeded.\r\n\r\nPlease ensure you have reasonable amount of free space on your server.");
    return false;
}

// ---- The web root ------------------------------------------------------------------------

bool CFtpPathsPage::VerifyWebRoot(bool quiet) {
    NetworkSettings& r = Settings();
    // The web root field is relative to the cgi-bin, so the session goes from the login directory
    // to the cgi-bin and then to the web root. For a brochure, DoDataExchange has set the cgi-bin
    // to "./".
    if (!StartDirectoryCheck(quiet, r.m_strFtpPathFromCgiBinToWebRoot, "The Web Root path must be set.")) return false;
    Error error;
    const bool entered = SetFtpDirectory(*m_ftp, r.m_strFtpPathToCgiBin, &error) && !Step() &&
                         SetFtpDirectory(*m_ftp, r.m_strFtpPathFromCgiBinToWebRoot, &error);
    if (!entered) {
        // When the chain broke because of a stop, no path error is shown.
        if (Progress().IsCancelled()) return false;
        Say(quiet, FillText("The wizard is unable to change directories from the cgi-bin directory to the web root "
                            "\r\ndirectory (%s).  Check the Web Root path.  %s",
                            {r.m_strFtpPathFromCgiBinToWebRoot, ErrorTextOf(error)}));
        return false;
    }
    if (!GetFtpDirectory(*m_ftp, r.m_strFtpAbsolutePathToWebRoot)) {
        Say(quiet, "The wizard is unable to obtain the web root directory path.");
        return false;
    }
    // This runs while the session is still in the web root, where WriteFtpFile puts the test pages
    // by their plain names.
    if (!VerifyWebRootByHttp(quiet)) return false;
    if (!EnterCatalogDirectory(quiet) || Step()) return false;
    if (!GetFtpDirectory(*m_ftp, r.m_strFtpAbsolutePathToCatalog)) {
        Say(quiet, "The wizard is unable to get the path to the catalog directory.");
        return false;
    }
    // The catalog path is derived from the web root field rather than read from the server, so it
    // stays relative to the cgi-bin like its source.
    r.m_strFtpPathFromCgiBinToCatalog = r.m_strFtpPathFromCgiBinToWebRoot;
    CNetworkUtils::AppendCatalogDirectory(r.m_strFtpPathFromCgiBinToCatalog);
    if (!VerifyCatalogDirectory(quiet)) return false;
    // The catalog address is set only after the catalog directory has passed every step.
    r.m_strCatalogUrl = r.m_strWebSiteUrl;
    CNetworkUtils::AppendCatalogDirectory(r.m_strCatalogUrl);
    return true;
}

// From the web root into the catalog directory, created (mode 0755) when missing.
bool CFtpPathsPage::EnterCatalogDirectory(bool quiet) {
    NetworkSettings& r = Settings();
    const std::string catalog = CNetworkUtils::kCatalogDirectory;
    // Only a failed change leads to creation; an existing catalog directory is entered and its
    // mode is left as it is.
    if (!SetFtpDirectory(*m_ftp, catalog)) {
        if (Status made = m_ftp->CreateDirectory(catalog); !made) {
            Say(quiet, CatalogFailureText("The wizard is unable to create a sub-directory for the catalog files on your "
                                          "web site.  The \r\ndirectory it is trying to create is called \"%s\" and is "
                                          "located in your web root directory \"%s\".  \r\nPlease contact your system "
                                          "administrator or ISP and ask them to check the directory permissions.  %s",
                                          r.m_strFtpAbsolutePathToWebRoot, made.error()));
            return false;
        }
        NoteCatalogCreated(r);  // a pass that does not finish removes it again
        // If setting the new directory's mode fails, the check stops without a message of its own
        // here.
        if (!ChangeCatalogMode(*this, "0755")) return false;
        Error error;
        if (!SetFtpDirectory(*m_ftp, catalog, &error)) {
            Say(quiet, FillText("The wizard is unable to change directories from the web root directory to the "
                                "catalog \r\ndirectory (%s).  %s",
                                {r.m_strFtpAbsolutePathToWebRoot + catalog, ErrorTextOf(error)}));
            return false;
        }
    }
    return true;
}

bool CFtpPathsPage::VerifyWebRootByHttp(bool quiet) {
    NetworkSettings& r = Settings();
    // The folder is copied because it is the key that records where the kept page lies.
    const std::string folder = r.m_strFtpAbsolutePathToWebRoot;
    // A page left by an earlier check in another folder goes first.
    if (m_strWebSiteTestPageLeftIn != folder) RemoveWebSiteTestPage();
    // The record is cleared before the upload, so a failed check leaves no page marked as kept; it
    // is set again only after the page has been verified.
    m_strWebSiteTestPageLeftIn.clear();
    const std::string page = kWebSiteTestPageText;
    RemoteTestFile testPage(*m_ftp, folder, kWebSiteTestPage);
    if (!WriteFtpFile(*m_ftp, quiet, kWebRootRefused, kWebSiteTestPage, page.data(), page.size(),
                      inet::TransferType::Ascii) ||
        Step())
        return false;
    std::string body;
    // The first attempt is always quiet, so that the server-specific advice below can replace the
    // generic download message.
    if (!DownloadByHttp(true, DownloadTexts::WebRoot, r.m_strWebSiteUrl + kWebSiteTestPage, body)) {
        if (!quiet && !Progress().IsCancelled()) {
            // When the web root is the login directory itself and IsIisServer() holds, the advice
            // about server configuration is shown instead.
            if (folder == r.m_strFtpLoginDirectory && r.IsIisServer())
                ShowWizardMessage(
                    "Your web server is a Windows NT IIS server and it appears as if it is configured in such a way "
                    "that you do not have access to your web root directory.  If you know the correct path to your "
                    "web root directory, please enter it.  If not, contact your system administrator or ISP and ask "
                    "them to configure the server so your ftproot and wwwroot are the same directory.");
            else
                (void)DownloadByHttp(false, DownloadTexts::WebRoot, r.m_strWebSiteUrl + kWebSiteTestPage, body);
        }
        return false;
    }
    if (body != page) {
        Say(quiet, "Either your web root directory path or web site address appears to be incorrect.  The net setup "
                   "wizard attempted to upload a file to the web root directory and download it via the web server "
                   "but the file retrieved was not the same as the file that was sent. ");
        return false;
    }
    // The CGI-BIN address page fetches this page later: it stays while the page lives.
    testPage.Keep();
    m_strWebSiteTestPageLeftIn = folder;

    const std::string applet = kAppletTestPageText;
    RemoteTestFile appletPage(*m_ftp, folder, kAppletTestPage);
    if (!WriteFtpFile(*m_ftp, quiet, kWebRootRefused, kAppletTestPage, applet.data(), applet.size(),
                      inet::TransferType::Ascii) ||
        Step())
        return false;
    if (!DownloadByHttp(quiet, DownloadTexts::Applet, r.m_strWebSiteUrl + kAppletTestPage, body)) return false;
    // A mismatched applet page only warns, and the check goes on to the applet files.
    if (body != applet) Say(quiet, FillText(kAppletFilter, {kAppletTestPage}));
    (void)appletPage.Remove();
    bool good = true;
    // The && stops testing further files after the first failure. AppletFileTest fails only on a
    // local read, an upload failure or a stop, not on a damaged download.
    for (const char* name : {kAppletClassFile, kAppletZipFile, kAppletCabFile})
        good = good && AppletFileTest(quiet, name);
    return good;
}

bool CFtpPathsPage::AppletFileTest(bool quiet, const std::string& name) {
    NetworkSettings& r = Settings();
    std::string bytes;
    // The local copy and the upload are both binary, so the byte comparison below is exact.
    if (!ReadTestFile(true, name, bytes, TestFileMode::Binary)) return false;
    RemoteTestFile file(*m_ftp, r.m_strFtpAbsolutePathToWebRoot, name);
    if (!WriteFtpFile(*m_ftp, quiet, kWebRootRefused, name, bytes.data(), bytes.size(), inet::TransferType::Binary) ||
        Step())
        return false;
    std::string body;
    const bool fetched = DownloadByHttp(true, DownloadTexts::Applet, r.m_strWebSiteUrl + name, body);
    // A stop is checked before the comparison, so a cancelled download raises no filter warning.
    if (Progress().IsCancelled()) return false;
    // A damaged applet file is only a warning: the site works without the applet test.
    if (!fetched || body != bytes) Say(quiet, FillText(kAppletFilter, {name}));
    (void)file.Remove();
    return true;
}

// ---- The catalog directory -------------------------------------------------------------

// One step of the catalog check: tried quietly; when it fails, the directory is made
// writable for everybody and the step is tried again with the caller's quiet flag
// (when that fails too, the directory goes back to 0755).
bool CFtpPathsPage::CatalogStep(bool quiet, bool (CFtpPathsPage::*step)(bool)) {
    // Example: a write refused under mode 0755 is first tried quietly; the directory is then set
    // to 0777 and the write is tried again, showing messages unless quiet is set.
    if ((this->*step)(true)) return true;
    // If FixCatalogPermissions fails, the step ends without a second try.
    if (Progress().IsCancelled() || !FixCatalogPermissions()) return false;
    if ((this->*step)(quiet)) {
        Control(IDC_MODE_NOTE)->text =
            "The catalog directory was made writable for everybody (mode 0777): your FTP account could not use it "
            "otherwise.";
        // The note reaches the view only once the page's window has been set up.
        if (IsInitialised()) UpdateView();
        return true;
    }
    // It did not help: the directory is not left writable for everybody.
    (void)ChangeCatalogMode(*this, "0755");
    return false;
}

bool CFtpPathsPage::VerifyCatalogDirectory(bool quiet) {
    // The page stays on the server between the steps; whatever ends the check, it goes.
    NetworkSettings& r = Settings();
    RemoteTestFile page(*m_ftp, r.m_strFtpAbsolutePathToCatalog, kCatalogTestPage);
    // The same page is written over FTP, fetched over HTTP through the catalog address, read back
    // over FTP and then removed. A wizard-ending error after the write stops the sequence.
    if (!CatalogStep(quiet, &CFtpPathsPage::WriteCatalogTestPage) || Sheet().HasEndedWithError() || Step())
        return false;
    if (!CatalogStep(quiet, &CFtpPathsPage::FetchCatalogTestPage)) return false;
    if (!CatalogStep(quiet, &CFtpPathsPage::ReadCatalogTestPage)) return false;
    if (!CatalogStep(quiet, &CFtpPathsPage::RemoveCatalogTestPage) || Step()) return false;
    page.Keep();  // removed by the step above
    // The subdirectory test runs last, after the test page is gone.
    if (!CatalogStep(quiet, &CFtpPathsPage::TestCatalogSubdirectory)) return false;
    return !Step();
}

bool CFtpPathsPage::WriteCatalogTestPage(bool quiet) {
    const std::string text = kWebSiteTestPageText;
    return WriteFtpFile(*m_ftp, quiet, kCatalogRefused, kCatalogTestPage, text.data(), text.size(),
                        inet::TransferType::Ascii);
}

bool CFtpPathsPage::FetchCatalogTestPage(bool quiet) {
    NetworkSettings& r = Settings();
    std::string body;
    // The parts are joined as they are, so the site address is expected to end with "/".
    const std::string address = r.m_strWebSiteUrl + CNetworkUtils::kCatalogDirectory + "/" + kCatalogTestPage;
    if (!DownloadByHttp(quiet, DownloadTexts::Catalog, address, body)) return false;
    if (body == kWebSiteTestPageText) return true;
    Say(quiet, "Either your web root directory or web site address appears to be incorrect.  The wizard can not "
               "locate a sample file it uploaded to your catalog directory.");
    return false;
}

bool CFtpPathsPage::ReadCatalogTestPage(bool quiet) {
    // The page is read by its plain name from the session's current directory.
    auto read = m_ftp->GetFile(kCatalogTestPage, inet::TransferType::Ascii);
    if (!read) {
        Say(quiet, FtpOperationFailureText("Your FTP account does not have permission to read from the catalog "
                                           "sub-directory.  Please \r\ncontact your system administrator or ISP to "
                                           "have the directory permissions corrected.",
                                           read.error()));
        return false;
    }
    if (*read == kWebSiteTestPageText) return true;
    Say(quiet, "Your FTP communications appear to be corrupt.  A sample file was uploaded to and downloaded \r\nfrom "
               "the server, but it was corrupted in the communications.  Perhaps you have a web \r\nfilter such as "
               "CYBERsitter installed.  This filter could corrupt the catalog scripts and must \r\nbe disabled before "
               "Storlane can operate properly.");
    return false;
}

bool CFtpPathsPage::RemoveCatalogTestPage(bool quiet) {
    NetworkSettings& r = Settings();
    Status removed = m_ftp->Remove(kCatalogTestPage);
    if (removed) return true;
    Say(quiet, CatalogFailureText("Your FTP account does not have permission to delete files from the catalog "
                                  "sub-directory (%s) of your web root directory (%s).  Please contact your system "
                                  "administrator or ISP to have the permissions corrected.  %s",
                                  r.m_strFtpAbsolutePathToWebRoot, removed.error()));
    return false;
}

bool CFtpPathsPage::TestCatalogSubdirectory(bool quiet) {
    NetworkSettings& r = Settings();
    // An existing test subdirectory counts as a pass, so a leftover one does not fail the check.
    if (CanEnterFtpDirectory(*m_ftp, kDirectoryTestName)) return true;
    if (Status made = m_ftp->CreateDirectory(kDirectoryTestName); !made) {
        Say(quiet, CatalogFailureText("Your FTP account does not have permission to create directories in the "
                                      "catalog sub-directory (%s) of your web root directory (%s).  Please contact "
                                      "your system administrator or ISP to have the permissions corrected.  %s",
                                      r.m_strFtpAbsolutePathToWebRoot, made.error()));
        return false;
    }
    (void)m_ftp->RemoveDirectory(kDirectoryTestName);
    return true;
}

bool CFtpPathsPage::FixCatalogPermissions() { return ChangeCatalogMode(*this, "0777"); }

// ---- Downloads and clean-up ------------------------------------------------------------

bool CFtpPathsPage::DownloadByHttp(bool quiet, DownloadTexts texts, const std::string& address, std::string& body) {
    // The body starts empty, so any failure leaves it empty, and callers that compare it see a
    // mismatch.
    body.clear();
    const DownloadMessages m = MessagesFor(texts);
    auto url = inet::ParseUrl(address);
    // A malformed address and a missing HTTP connection (the secure variant's Connect opens none)
    // both report the invalid-URL error.
    if (!url || !m_http) {
        Say(quiet, FillText(m.unexpected, {ErrorTextOf(inet::MakeError(inet::kErrorInvalidUrl))}));
        return false;
    }
    NetworkSettings& r = Settings();
    ProxySession proxy(r);
    // Reload asks for a fresh copy, and redirects are not followed, so a 301 to 303 reply reaches
    // the not-found text below.
    uint32_t flags = inet::kFlagReload | inet::kFlagNoAutoRedirect;
    if (url->scheme == "https") flags |= inet::kFlagSecure;
    auto request = proxy.OpenRequest(*m_http, "GET", url->object, flags);
    if (!proxy.SendRequestWithProxyAuth(*m_http, *request, {}, {}, quiet)) {
        const Error& error = proxy.lastError();
        // A reset connection gets its own text; any other nonzero code uses the row's unexpected
        // text; code 0 means no error was recorded.
        if (error.code == inet::kErrorConnectionReset)
            Say(quiet, "The connection to the web server was reset during testing.  This means the network is too "
                       "busy.  Try again later or contact your system administrator or ISP to resolve the situation.");
        else if (error.code != 0)
            Say(quiet, FillText(m.unexpected, {ErrorTextOf(error)}));
        else
            Say(quiet, "An error occurred while sending an HTTP request to the web server.  Perhaps your network is "
                       "down \r\nor the web server is down.  Try again or contact your network administrator or ISP "
                       "to \r\ncorrect the situation.");
        return false;
    }
    auto status = request->StatusCode();
    if (!status) {
        Say(quiet, "An error occurred while reading the web server response header.  Perhaps your network is down "
                   "\r\nor the web server is down.  Try again or contact your network administrator or ISP to "
                   "\r\ncorrect the situation.");
        return false;
    }
    // The Server header, when present, is stored in the record even if the status turns out to be
    // a failure.
    if (auto server = request->Header("Server")) r.m_strWebServerSoftware = *server;
    const std::string reason = request->StatusText().value_or(std::string());
    switch (*status) {
    case 200: {
        // Example: a 2500-byte body could arrive as reads of 1024, 1024 and 452 bytes, and a
        // zero-length read then ends it with success.
        char piece[1024];
        for (;;) {
            auto n = request->Read(piece, sizeof piece);
            if (!n) {
                Say(quiet, FillText(m.unexpected, {ErrorTextOf(n.error())}));
                return false;
            }
            if (*n == 0) return true;
            body.append(piece, *n);
        }
    }
    // A 204 reply and the redirects count as not found, since the file was not served at that
    // address.
    case 204:
    case 301:
    case 302:
    case 303:
    case 404:
        Say(quiet, m.notFound + reason);
        return false;
    case 401:
    case 403:
        Say(quiet, m.forbidden + reason);
        return false;
    default:
        // Example: a 500 reply with reason "Internal Server Error" shows the otherStatus text with
        // 500 filled in, followed by that reason.
        Say(quiet, FillText(m.otherStatus, {std::to_string(*status)}) + reason);
        return false;
    }
}

void CFtpPathsPage::RemoveWebSiteTestPage() {
    if (m_strWebSiteTestPageLeftIn.empty()) return;
    const std::string folder = m_strWebSiteTestPageLeftIn;
    // The record is cleared before the removal, so a failed removal is not tried again later.
    m_strWebSiteTestPageLeftIn.clear();
    // The page's own FTP session is tried first; a new session is opened only when that session is
    // missing or the removal fails.
    if (m_ftp && m_ftp->Remove(folder + kWebSiteTestPage)) return;
    // The page's connection may be gone, or the server may have ended it meanwhile.
    if (OpenFtpConnection(true, m_ftpSession, m_ftp, Settings(), nullptr, false))
        (void)m_ftp->Remove(folder + kWebSiteTestPage);
}

}  // namespace kor::netwizard
