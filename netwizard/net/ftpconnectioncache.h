// Logged-in FTP connections kept between the wizard's steps. One automatic pass
// checks the account, searches its folders, uploads and removes a dozen test files
// and changes their modes; on a host that delays its greeting (against password
// guessing) a login per step would set the pace. A connection a page is done with
// is parked here and handed to the next page that logs in with the same account
// through the same proxy, back in the login directory.
//
// A connection whose last reply was not a success, or that fails the check on the
// way out of the cache, is closed instead: after an error the next step logs in
// afresh. Single-threaded, as the wizard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/inet/inet.h"
#include "platform/result.h"

namespace kor::netwizard {

// A parked connection of this account (server, port, user, password, and the
// session's FTP proxy), in the login directory and set to passive, else a new login
// through session (its errors as Session::ConnectFtp's).
Result<std::unique_ptr<inet::FtpConnection>> AcquireFtpConnection(inet::Session& session, const std::string& server,
                                                                  uint16_t port, const std::string& user,
                                                                  const std::string& password, bool passive);

// Parks a connection that AcquireFtpConnection gave out; any other connection, or
// one whose last reply was an error, is closed. Null is ignored.
void ReleaseFtpConnection(std::unique_ptr<inet::FtpConnection> connection);

// Logs out of every parked connection (the end of a wizard run).
void CloseParkedFtpConnections();

// How many logins AcquireFtpConnection made since the process started (for tests).
int FtpCacheLogins();

}  // namespace kor::netwizard
