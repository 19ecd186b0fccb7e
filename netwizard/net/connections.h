// FTP and HTTP connections as the wizard's pages open them: sessions through the
// record's proxy settings, the wizard's messages on failure, directory changes and
// file writes.
//
// Quiet calls show no message and only return false. A false result never leaves a
// half-open connection behind: the session and connection are closed and null.
#pragma once

#include <memory>
#include <string>

#include "platform/inet/inet.h"
#include "platform/result.h"
#include "platform/uiport.h"

namespace kor::netwizard {

class NetworkSettings;

using SessionPtr = std::unique_ptr<inet::Session>;
using FtpConnectionPtr = std::unique_ptr<inet::FtpConnection>;
using HttpConnectionPtr = std::unique_ptr<inet::HttpConnection>;

// Opens the FTP session and logs in to FtpServerAddress ("host" or "host:port");
// with enterCgiBin, then enters FtpLoginDirectory and FtpPathToCgiBin. progress may
// be null; a cancel gives false without a message.
bool OpenFtpConnection(bool quiet, SessionPtr& session, FtpConnectionPtr& connection, NetworkSettings& record,
                       ui::ProgressWindow* progress, bool enterCgiBin);

// Closes the connection, then the session; either may be null.
void CloseConnection(SessionPtr& session, FtpConnectionPtr& connection);
void CloseConnection(SessionPtr& session, HttpConnectionPtr& connection);

// The current directory, ending in "/". False when the server gives none.
bool GetFtpDirectory(inet::FtpConnection& connection, std::string& path);

// Enters path (one trailing "/" removed unless the path is "/"). False on any
// failure, with the client's own error in *error when given.
bool SetFtpDirectory(inet::FtpConnection& connection, const std::string& path, Error* error = nullptr);

// Enters path and returns to where it was; true only when all three steps succeed.
bool CanEnterFtpDirectory(inet::FtpConnection& connection, const std::string& path);

// Writes data as remoteName in the current directory. refusalMessage (one "%s" for
// the server's text) is shown when the server refused the file.
bool WriteFtpFile(inet::FtpConnection& connection, bool quiet, const std::string& refusalMessage,
                  const std::string& remoteName, const char* data, size_t length, inet::TransferType type);

// The message for a failed FTP file or directory operation: refusalMessage (one "%s"
// for the server's text) when the server refused (12003), the "connection reset"
// text for 12031, else the "error connecting to the FTP server during testing" text.
std::string FtpOperationFailureText(const std::string& refusalMessage, const Error& error);

// Opens the HTTP session and a connection to the server and port of address.
// failureMessage (one "%s" for the error text) is shown when the address cannot be
// used.
bool OpenHttpConnection(bool quiet, SessionPtr& session, HttpConnectionPtr& connection, NetworkSettings& record,
                        ui::ProgressWindow* progress, const std::string& address, const std::string& failureMessage);

// The text of a failed internet operation, as the wizard's messages quote it.
std::string ErrorTextOf(const Error& error);

// The message of OpenFtpConnection for a failed login, chosen by the error code.
std::string FtpConnectFailureText(const std::string& server, const Error& error);

}  // namespace kor::netwizard
