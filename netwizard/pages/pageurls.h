// Addresses as the pages build them from other addresses: the server with its port,
// a redirect's location made absolute, and the FTP host a web address is guessed from.
//
// A server that listens on a port other than its scheme's default keeps that port in
// every address built from it.
#pragma once

#include <string>

#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

// "host" when the port is the default of `scheme` ("http" 80, "https" 443), else
// "host:port".
std::string ServerWithPort(const std::string& scheme, const std::string& server, uint16_t port);
// The same for a parsed address and its own scheme.
std::string ServerWithPort(const ParsedUrl& url);

// A redirect's Location as an absolute address. A location with "http://" or
// "https://" is taken as it stands; "//host/..." gets `scheme`; "/path" is taken
// from the root of the request's server; any other text is relative to the folder
// of the request's object (what comes before its last "/", query left out). The
// server keeps its port. `scheme` is "http" or "https".
std::string AbsoluteLocation(const std::string& scheme, const ParsedUrl& request, const std::string& location);

// The host part of an FTP server address ("host" or "host:port"): a web address is
// guessed on the same machine, never on the FTP port.
std::string FtpHostName(const std::string& ftpServerAddress);

}  // namespace kor::netwizard
