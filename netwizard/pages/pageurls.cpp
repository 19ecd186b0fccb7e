// Addresses built from other addresses.
#include "netwizard/pages/pageurls.h"

#include <vector>

#include "netwizard/net/proxysession.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {

// "." and ".." segments of a path resolved as a browser does ("/a/b/../c" -> "/a/c");
// the path starts with "/".
std::string WithoutDotSegments(const std::string& path) {
    // The query or fragment is cut off before resolving and appended unchanged afterwards.
    const size_t end = path.find_first_of("?#");
    const std::string tail = end == std::string::npos ? std::string() : path.substr(end);
    std::vector<std::string> kept;
    const std::vector<std::string> segments = str::Split(path.substr(0, end), '/');
    // Index 0 is the empty piece before the leading "/", so it is skipped.
    for (size_t i = 1; i < segments.size(); ++i) {
        const std::string& segment = segments[i];
        const bool last = i + 1 == segments.size();
        if (segment == "..") {
            if (!kept.empty()) kept.pop_back();
            // A final ".." or "." keeps a trailing "/": "/a/b/.." gives "/a/". A ".." at the root
            // stays at the root.
            if (last) kept.emplace_back();
        } else if (segment == ".") {
            if (last) kept.emplace_back();
        } else {
            kept.push_back(segment);
        }
    }
    std::string out;
    for (const std::string& segment : kept) out += "/" + segment;
    return (out.empty() ? "/" : out) + tail;
}

}  // namespace

std::string ServerWithPort(const std::string& scheme, const std::string& server, uint16_t port) {
    // Only http and https have a default port; for other schemes, only port 0 drops the port.
    // Example: ("http", "h", 8080) gives "h:8080", and ("https", "h", 443) gives "h".
    const uint16_t standard = scheme == "https" ? 443 : scheme == "http" ? 80 : 0;
    if (port == 0 || port == standard) return server;
    return server + ":" + std::to_string(port);
}

std::string ServerWithPort(const ParsedUrl& url) { return ServerWithPort(url.scheme, url.server, url.port); }

std::string AbsoluteLocation(const std::string& scheme, const ParsedUrl& request, const std::string& location) {
    const std::string lower = str::ToLower(location);
    // The scheme test ignores case.
    if (lower.find("http://") != std::string::npos || lower.find("https://") != std::string::npos) return location;
    if (location.rfind("//", 0) == 0) return scheme + ":" + location;
    const std::string root = scheme + "://" + ServerWithPort(scheme, request.server, request.port);
    if (!location.empty() && location.front() == '/') return root + WithoutDotSegments(location);
    // Example: object "/c/t.pl?q=1" and location "../r" give the folder "/c/", and "/c/../r"
    // resolves to "/r".
    std::string folder = request.object.substr(0, request.object.find_first_of("?#"));
    folder.erase(folder.rfind('/') + 1);  // the object always starts with "/"
    return root + WithoutDotSegments(folder + location);
}

std::string FtpHostName(const std::string& ftpServerAddress) {
    // 21 is the default port given to SplitServerAddress; only the host is kept.
    return SplitServerAddress(ftpServerAddress, 21).host;
}

}  // namespace kor::netwizard
