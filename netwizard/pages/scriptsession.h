// The connections a page runs its server tests over, and the test scripts it has
// put on the server: an FTP connection in the cgi-bin, an HTTP connection to the
// CGI host and, for the catalog tests, one to the catalog host. Closing deletes every
// script still on the server before the connections go, so a page that returns
// early, fails or is cancelled never leaves a script behind.
#pragma once

#include <string>
#include <vector>

#include "netwizard/net/connections.h"
#include "netwizard/probes/probecontext.h"

namespace kor::netwizard {

class NetworkSettings;
class ScriptVariables;

// The message of a CGI host that cannot be reached.
inline constexpr const char* kCgiHostDownText =
    "The CGI-BIN address (URL) does not refer to a web server or the web server or network is down.  Try again "
    "or contact your system administrator or ISP.  %s";
// The message of a web site (or catalog) host that cannot be reached.
inline constexpr const char* kWebHostDownText =
    "The web site address (URL) does not refer to a web server or the web server or network is down.  Try again "
    "or contact your system administrator or ISP.  %s";

class ScriptSession {
public:
    explicit ScriptSession(NetworkSettings& record) : m_record(record) {}
    ~ScriptSession() { Close(); }
    ScriptSession(const ScriptSession&) = delete;
    ScriptSession& operator=(const ScriptSession&) = delete;

    // The FTP connection into the cgi-bin, then the HTTP connection to the host of
    // CgiBinUrl (and, with catalogHost, one to the host of CatalogUrl). False, with
    // the message unless quiet, when one cannot be opened; nothing stays open then.
    bool Connect(bool quiet, ui::ProgressWindow* progress, bool catalogHost = false);
    bool IsOpen() const { return m_ftp && m_http; }
    // Only the FTP connection into the cgi-bin.
    bool ConnectFtp(bool quiet, ui::ProgressWindow* progress);
    bool IsFtpOpen() const { return m_ftp != nullptr; }

    // Uploads a test file as serverName (UploadTestScript) and remembers it for the
    // clean-up. Throws CNetworkUtils::CNetworkUtilsException as the upload does.
    void Upload(bool quiet, const std::string& localName, const std::string& serverName, ScriptVariables& variables,
                ui::ProgressWindow* progress);
    bool HasUploaded(const std::string& serverName) const;
    // Deletes one remembered script / every remembered script (when the FTP connection
    // is open) and forgets them.
    void Delete(const std::string& serverName);
    void DeleteAll();
    // DeleteAll, then closes the connections.
    void Close();

    inet::FtpConnection& Ftp() { return *m_ftp; }
    inet::HttpConnection& Http() { return *m_http; }
    inet::HttpConnection& CatalogHttp() { return *m_catalogHttp; }
    ProbeContext Context(bool quiet, ui::ProgressWindow* progress) { return {quiet, *m_http, m_record, progress}; }
    ProbeContext CatalogContext(bool quiet, ui::ProgressWindow* progress) {
        return {quiet, *m_catalogHttp, m_record, progress};
    }

private:
    // Deletes one script from the server and, once it is gone, from the journal.
    void Forget(const std::string& serverName);
    static void KillIfTestAsks(const std::string& localName);

    NetworkSettings& m_record;
    SessionPtr m_ftpSession, m_httpSession, m_catalogSession;
    FtpConnectionPtr m_ftp;
    HttpConnectionPtr m_http, m_catalogHttp;
    std::vector<std::string> m_uploaded;  // server names, in upload order
};

}  // namespace kor::netwizard
