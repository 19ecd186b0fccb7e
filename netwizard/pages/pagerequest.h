// The requests of the pages that judge the server's answer themselves (the web site
// address's HEAD, the CGI-BIN address's basic test): through the record's proxy
// settings, never from a cache, redirections left to the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "netwizard/net/connections.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"

namespace kor::netwizard {

// Opens the session with the proxy's settings; on failure shows (unless quiet) "The
// wizard is unable to establish an internet connection.  The error was ..." and
// gives false.
bool OpenPageSession(bool quiet, ProxySession& proxy, SessionPtr& session);

// The request flags: reload, no automatic redirection, secure for https.
uint32_t PageRequestFlags(const ParsedUrl& url);

}  // namespace kor::netwizard
