// The wizard's shared network and text utilities (see networkutils.h).
#include "netwizard/net/networkutils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/uiport.h"

namespace kor::netwizard {

namespace {

// Caption shared by ReportStructuredException and ShowMessage.
constexpr const char* kMessageCaption = "Network Wizard";

// Explicit ranges instead of std::isalnum, so the result does not depend on the locale and a
// negative char needs no cast.
bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// True for the empty string as well; CheckHostName and LookupHost deal with empty names
// themselves.
bool IsDigitsAndDots(const std::string& name) {
    for (char c : name)
        if (!(c >= '0' && c <= '9') && c != '.') return false;
    return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Removes every character for which `drop` is true; true when any was removed.
template <class Pred>
bool RemoveIf(std::string& text, Pred drop) {
    // Builds a new string rather than erasing in place; comparing sizes tells whether any
    // character was dropped.
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (!drop(c)) kept += c;
    const bool changed = kept.size() != text.size();
    text = std::move(kept);
    return changed;
}

bool RemoveChars(std::string& text, std::string_view forbidden) {
    return RemoveIf(text, [&](char c) { return forbidden.find(c) != std::string_view::npos; });
}

bool KeepOnlyChars(std::string& text, std::string_view allowed) {
    return RemoveIf(text, [&](char c) { return allowed.find(c) == std::string_view::npos; });
}

// Cuts the text at the first character that is not allowed.
template <class Pred>
bool KeepLeadingRun(std::string& text, Pred allowed) {
    // Returns false when every character is allowed and the text is untouched, true when it was
    // cut, even to empty when the first character is not allowed.
    size_t i = 0;
    while (i < text.size() && allowed(text[i])) ++i;
    if (i == text.size()) return false;
    text.resize(i);
    return true;
}

// Unknown schemes get 0, which ParseUrl keeps unless the address names a port.
uint16_t DefaultPort(const std::string& scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    if (scheme == "ftp") return 21;
    return 0;
}

// One process-wide record, written by CaptureStructuredException and read by
// DescribeCapturedException.
CapturedException& LastCapture() {
    static CapturedException captured;
    return captured;
}

}  // namespace

// ---- Host names and addresses -------------------------------------------------------

int CNetworkUtils::WinSockErrorFromResolver(int eaiCode) {
    // Resolver failures become the socket codes WinSockErrorText describes; any code not listed,
    // system failures included, becomes the non-recoverable code.
    if (eaiCode == EAI_NONAME) return kWsaHostNotFound;
    if (eaiCode == EAI_AGAIN) return kWsaTryAgain;
#ifdef EAI_NODATA
    if (eaiCode == EAI_NODATA) return kWsaNoData;
#endif
#ifdef EAI_ADDRFAMILY
    if (eaiCode == EAI_ADDRFAMILY) return kWsaNoData;
#endif
    return kWsaNoRecovery;
}

std::string CNetworkUtils::WinSockErrorText(int code) {
    static const std::map<int, std::string> table = {
        {kWsaNotInitialised, "A successful WSAStartup call must occur before using this function."},
        {kWsaNetworkDown, "The network subsystem has failed."},
        {kWsaHostNotFound, "Host not found."},
        {kWsaTryAgain, "Non-Authoritative Host (DNS) not found, or server failure."},
        {kWsaNoRecovery, "Nonrecoverable winsock error occurred."},
        {kWsaNoData, "Valid name, no data record of requested type."},
        {kWsaInProgress,
         "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still "
         "processing a callback function."},
        {kWsaFault, "The name parameter is not a valid part of the user address space."},
        {kWsaInterrupted, "A blocking Windows Socket 1.1 call was canceled through WSACancelBlockingCall."},
    };
    auto it = table.find(code);
    return it == table.end() ? std::string() : it->second;
}

namespace {

// Looks a name up for IPv4 addresses; the EAI code on failure (0 on success).
int ResolveByName(const std::string& name, HostEntry& entry) {
    // IPv4 only; AI_CANONNAME asks for the canonical name, which becomes entry.name, falling back
    // to the name asked for.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (rc != 0) return rc;
    entry.name = (list && list->ai_canonname) ? list->ai_canonname : name;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
        bool seen = false;
        // Duplicate addresses in the list are skipped, so addresses holds each once, in the
        // resolver's order.
        for (uint32_t a : entry.addresses) seen = seen || a == sin->sin_addr.s_addr;
        if (!seen) entry.addresses.push_back(sin->sin_addr.s_addr);
    }
    freeaddrinfo(list);
    // A lookup that yields no IPv4 address still counts as failure, so a 0 result guarantees
    // addresses is not empty.
    return entry.addresses.empty() ? EAI_NONAME : 0;
}

}  // namespace

// The result is in network byte order as s_addr holds it, and 0 stands for failure, the empty name
// included. A dotted literal skips the resolver; otherwise the first resolved address is used.
uint32_t CNetworkUtils::ResolveHostAddress(const std::string& name) {
    if (name.empty()) return 0;
    in_addr addr{};
    if (inet_aton(name.c_str(), &addr) != 0) return addr.s_addr;  // also 255.255.255.255
    HostEntry entry;
    if (ResolveByName(name, entry) != 0) return 0;
    return entry.addresses.front();
}

bool CNetworkUtils::CheckHostName(const std::string& name, int& errorCode, std::string& message) {
    int code = 0;
    // Names of only digits and dots are taken as address literals and never resolved, so they are
    // judged by inet_aton alone; the empty name lands here too and fails.
    if (IsDigitsAndDots(name)) {
        in_addr addr{};
        if (name.empty() || inet_aton(name.c_str(), &addr) == 0) code = kWsaHostNotFound;
    } else {
        HostEntry entry;
        const int rc = ResolveByName(name, entry);
        if (rc != 0) code = WinSockErrorFromResolver(rc);
    }
    // errorCode and message are written only on failure; on success they keep whatever the caller
    // had.
    if (code == 0) return true;
    errorCode = code;
    message = WinSockErrorText(code);
    return false;
}

std::optional<HostEntry> CNetworkUtils::LookupHost(const std::string& name) {
    HostEntry entry;
    // A numeric address is looked up in reverse; NI_NAMEREQD makes an address with no registered
    // name a failure instead of returning its digits as the name.
    if (!name.empty() && IsDigitsAndDots(name)) {
        in_addr addr{};
        if (inet_aton(name.c_str(), &addr) == 0) return std::nullopt;
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr = addr;
        char host[NI_MAXHOST];
        if (getnameinfo(reinterpret_cast<const sockaddr*>(&sin), sizeof sin, host, sizeof host, nullptr, 0,
                        NI_NAMEREQD) != 0)
            return std::nullopt;
        entry.name = host;
        entry.addresses.push_back(addr.s_addr);
        return entry;
    }
    // Any other name, the empty one included, goes to the forward lookup.
    if (ResolveByName(name, entry) != 0) return std::nullopt;
    return entry;
}

bool CNetworkUtils::ValidateServerName(const std::string& name, std::string& message) {
    if (name.empty()) {
        message = "A server name must be specified.";
        return false;
    }
    // First and last characters must be letters or digits, inner ones letters, digits, '-' or '.',
    // with each dot between two letters or digits. "mail-1.example.com" passes, "a..b" and "a.-b"
    // fail at their dots, and a single letter passes because the loop never runs.
    bool valid = IsAsciiAlnum(name.front()) && IsAsciiAlnum(name.back());
    for (size_t i = 1; valid && i + 1 < name.size(); ++i) {
        const char c = name[i];
        if (c == '.')
            valid = IsAsciiAlnum(name[i - 1]) && IsAsciiAlnum(name[i + 1]);
        else
            valid = IsAsciiAlnum(c) || c == '-';
    }
    if (!valid) message = "\"" + name + "\" is an invalid server name.";
    return valid;
}

bool CNetworkUtils::ValidateServerAddress(const std::string& address, std::string_view field, std::string& host,
                                          std::string& message) {
    host = address;
    // The last colon splits off the port; a colon at position 0 does not, so ":21" goes whole to
    // ValidateServerName and fails there.
    const size_t colon = address.rfind(':');
    if (colon != std::string::npos && colon > 0) {
        // The port is the text after the last colon; the name must then be valid too.
        const std::string port = address.substr(colon + 1);
        // At most five digits keeps stoul in range; with the 1 to 65535 check
        // "mail.example.com:587" passes, while "host:0", "host:65536" and "host:" fail with the
        // port message.
        const bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoul(port) == 0 || std::stoul(port) > 65535) {
            message = "The port \"" + port + "\" in the " + std::string(field) + " \"" + address +
                      "\" is not valid.  A port is a number from 1 to 65535, written after the server name and a "
                      "colon (mail.example.com:587).";
            return false;
        }
        // host drops the port; with no port colon it stays the whole address, as set above.
        host = address.substr(0, colon);
    }
    return ValidateServerName(host, message);
}

std::optional<ParsedUrl> CNetworkUtils::ParseUrl(std::string_view address) {
    const size_t sep = address.find("://");
    // "://" is required and not at the start, so a bare host or "://host" gives nullopt.
    if (sep == std::string_view::npos || sep == 0) return std::nullopt;
    ParsedUrl url;
    for (char c : address.substr(0, sep)) {
        if (!IsAsciiAlnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    // The scheme must start with a letter and hold only letters, digits, '+', '-' or '.'; it is
    // stored lower-cased.
    if (!std::isalpha(static_cast<unsigned char>(address[0]))) return std::nullopt;
    url.scheme = str::ToLower(address.substr(0, sep));
    std::string_view rest = address.substr(sep + 3);
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    url.object = slash == std::string_view::npos ? std::string("/") : std::string(rest.substr(slash));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    url.port = DefaultPort(url.scheme);
    if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
        const std::string_view digits = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
        // An empty port after the colon keeps the scheme's default; checking the range after each
        // digit stops a long digit run before it can overflow.
        if (!digits.empty()) {
            unsigned long port = 0;
            for (char c : digits) {
                if (c < '0' || c > '9') return std::nullopt;
                port = port * 10 + static_cast<unsigned long>(c - '0');
                if (port > 65535) return std::nullopt;
            }
            url.port = static_cast<uint16_t>(port);
        }
    }
    if (authority.empty()) return std::nullopt;
    url.server = std::string(authority);
    return url;
}

namespace {

// One repair pass over the typed address; see NormalizeUrl.
void RepairSchemePass(std::string& address) {
    static const char* const kHttpPrefixes[] = {"http://", "ttp://", "tp://", "p://", "://", "//"};
    static const char* const kHttpsPrefixes[] = {"https://", "ttps://", "tps://", "ps://", "s://", "://", "//"};
    std::string lower = str::ToLower(address);
    for (const char* prefix : kHttpPrefixes) {
        if (StartsWith(lower, prefix)) {
            address.erase(0, std::strlen(prefix) - 2);  // keep the final "//"
            break;
        }
    }
    if (!address.empty() && address[0] == '/') address.erase(0, 1);
    lower = str::ToLower(address);
    for (const char* prefix : kHttpsPrefixes) {
        if (StartsWith(lower, prefix)) {
            address.erase(0, std::strlen(prefix) - 2);
            return;
        }
    }
}

}  // namespace

bool CNetworkUtils::NormalizeUrl(std::string& address, std::string& message, bool sslRequired) {
    address = str::Trim(address);
    if (address.size() < 3) {
        message = "A URL must be specified.";
        return false;
    }
    if (auto parsed = ParseUrl(address)) {
        if (parsed->IsHttps() && !sslRequired) {
            message = "SSL URLs are not allowed in this field.";
            return false;
        }
        if (!parsed->server.empty() && !ValidateServerName(parsed->server, message)) return false;
        if (!parsed->IsHttp() && !parsed->IsHttps()) address.erase(0, address.find("://"));
    }
    for (;;) {
        const std::string before = address;
        RepairSchemePass(address);
        if (address == before) break;
    }
    const std::string lower = str::ToLower(address);
    // Catches forms the passes miss, such as "http:host" or "http:/host"; "http:/" is tried before
    // "http:" so its slash goes too.
    if (lower.find("http://") == std::string::npos && lower.find("https://") == std::string::npos) {
        for (const char* prefix : {"http:/", "http:", "https:/", "https:"}) {
            if (StartsWith(lower, prefix)) {
                address.erase(0, std::strlen(prefix));
                break;
            }
        }
        address.insert(0, sslRequired ? "https://" : "http://");
    }
    // Parsed again so a bad server name is reported against the repaired address.
    if (auto parsed = ParseUrl(address)) {
        if (!ValidateServerName(parsed->server, message)) return false;
    }
    EnsureTrailingSlash(address);
    return true;
}

bool CNetworkUtils::ConvertScheme(std::string& address, bool toHttps) {
    const std::string from = toHttps ? "http://" : "https://";
    const std::string to = toHttps ? "https://" : "http://";
    if (const size_t at = address.find(from); at != std::string::npos) {
        address.replace(at, from.size(), to);
        return true;
    }
    if (address.find(to) != std::string::npos) return false;
    address.insert(0, to);
    return true;
}

// ---- Paths and texts ------------------------------------------------------------------

void CNetworkUtils::StripTrailingSlashes(std::string& text) {
    while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
}

void CNetworkUtils::EnsureTrailingSlash(std::string& text) {
    if (!text.empty() && text.back() != '/') text += '/';
}

void CNetworkUtils::EnsureTrailingBackslash(std::string& text) {
    if (!text.empty() && text.back() != '\\') text += '\\';
}

// Either separator counts; a path without one has no directory part and is all file name.
std::string CNetworkUtils::DirectoryPart(const std::string& path) {
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string CNetworkUtils::FileNamePart(const std::string& path) {
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// A leading '/' becomes its own "/" part; empty pieces from doubled or trailing slashes are
// skipped, so "/a//b/" gives "/", "a", "b".
void CNetworkUtils::SplitPath(const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        parts.push_back("/");
        pos = 1;
    }
    while (pos < path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        if (next > pos) parts.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }
}

std::string CNetworkUtils::LocalDataPath(std::string_view dataDirectory, std::string_view fileName) {
    std::string name = path::Native(fileName);
    while (StartsWith(name, std::string(".") + path::kSep)) name.erase(0, 2);
    return path::Join(path::Native(dataDirectory), name);
}

// Compares only the tail: after a slash is ensured, the text is cut to the catalog name's length
// plus one and its trailing slashes stripped, so "a/" plus the name matches with or without a
// final slash.
bool CNetworkUtils::EndsWithCatalogDirectory(const std::string& text) {
    std::string copy = text;
    EnsureTrailingSlash(copy);
    const size_t tail = std::strlen(kCatalogDirectory) + 1;
    if (copy.size() > tail) copy.erase(0, copy.size() - tail);
    StripTrailingSlashes(copy);
    return copy == kCatalogDirectory;
}

void CNetworkUtils::RemoveCatalogDirectory(std::string& text) {
    if (!EndsWithCatalogDirectory(text)) return;
    const size_t tail = std::strlen(kCatalogDirectory) + 1;
    // Removes the catalog name and the one character next to it, then ensures a slash, so "a/"
    // plus the name, with or without a final slash, becomes "a/".
    text.erase(text.size() > tail ? text.size() - tail : 0);
    EnsureTrailingSlash(text);
}

void CNetworkUtils::AppendCatalogDirectory(std::string& text) {
    if (EndsWithCatalogDirectory(text)) return;
    EnsureTrailingSlash(text);
    text += kCatalogDirectory;
    EnsureTrailingSlash(text);
}

bool CNetworkUtils::IsValidMailAddress(const std::string& text) {
    if (!IsPrintableAscii(text)) return false;
    const size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= text.size()) return false;
    const std::string domain = text.substr(at + 1);
    if (domain.find('@') != std::string::npos || domain.find('.') == std::string::npos) return false;
    for (const std::string& piece : str::Split(domain, '.'))
        if (piece.empty()) return false;
    return true;
}

std::string CNetworkUtils::MailAddressProblem(const std::string& text) {
    // The first matching problem wins: bytes above 126 are reported before blanks or control
    // characters, and anything else gets the general format message.
    if (IsValidMailAddress(text)) return {};
    const std::string quoted = "\"" + text + "\"";
    const auto outside = [&](auto test) { return std::any_of(text.begin(), text.end(), test); };
    if (outside([](char c) { return static_cast<unsigned char>(c) > 126; }))
        return "The email address " + quoted + " has characters other than ASCII letters, digits and punctuation, "
               "which the mail test and many mail servers refuse.  Enter an address such as shopowner@example.com.";
    if (outside([](char c) { return static_cast<unsigned char>(c) <= 32 || c == 127; }))
        return "The email address " + quoted + " has a blank or a control character in it.  An email address is "
               "written without blanks, such as shopowner@example.com.";
    return "Invalid email address " + quoted + ".  The email address must be formatted like shopowner@example.com.";
}

bool CNetworkUtils::IsPrintableAscii(const std::string& text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Space and control characters count as not printable; the empty text passes.
        if (u < 33 || u > 126) return false;
    }
    return true;
}

// kind picks a rule; true means text was changed, and unlisted kinds change nothing and return
// false.
bool CNetworkUtils::FilterCharacters(int kind, std::string& text) {
    static constexpr std::string_view kLettersDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    switch (kind) {
    case 6:
        return RemoveChars(text, "/*?\"<>|");
    case 8: {
        bool changed = RemoveChars(text, "\\/:*?\"<>|");
        // Dots are removed one at a time until no ".." remains, so "a....b" ends as "a.b".
        for (size_t at; (at = text.find("..")) != std::string::npos;) {
            text.erase(at, 1);
            changed = true;
        }
        return changed;
    }
    case 9:
        return RemoveChars(text, "*?\"<>|");
    case 10:
        return KeepOnlyChars(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_^ ");
    case 11:
        return RemoveChars(text, "!\"':_|%*");
    case 12:
        return RemoveChars(text, "'[]{}=%");
    case 13:
        return KeepOnlyChars(text, kLettersDigits);
    case 14:
        return KeepOnlyChars(text, "0123456789abcdefABCDEF");
    case 15:
        return RemoveChars(text, "\"");
    case 16:
        return RemoveChars(text, "|");
    case 17:
        return RemoveChars(text, "!");
    case 19:
        return RemoveChars(text, " !<>&;:$%*#");
    case 20:
        // These two cut the text at the first character outside the set instead of removing single
        // ones: "AB-c" becomes "AB-" here.
        return KeepLeadingRun(text, [](char c) {
            return (c >= 'A' && c <= 'Z') || c == '@' || c == '#' || c == '-' || c == ' ' || c == '|';
        });
    case 21:
        return KeepLeadingRun(text, [](char c) { return IsAsciiAlnum(c) || c == '-'; });
    default:
        return false;
    }
}

// ---- Error texts ----------------------------------------------------------------------

std::string CNetworkUtils::SystemErrorText(int code) {
    // 0 gives an empty text rather than the system's text for success.
    if (code == 0) return {};
    char buffer[256] = {};
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    // Texts the C library makes up for unknown codes are dropped, so an unknown code gives "" as 0
    // does.
    if (!text || StartsWith(text, "Unknown error")) return {};
    return text;
}

void CNetworkUtils::GetLastErrorText(int& code, std::string& text) {
    // errno is read first, before any other call can change it.
    code = errno;
    text = SystemErrorText(code);
}

std::string CNetworkUtils::InternetErrorText(int code) {
    static const std::map<int, std::string> table = {
        {kInetTimeout, "The operation timed out"},
        {kInetExtendedError, "The server returned extended information"},
        {kInetInternalError, "An internal error occurred"},
        {kInetInvalidUrl, "The URL is invalid"},
        {kInetUnrecognizedScheme, "The URL does not use a recognized protocol"},
        {kInetNameNotResolved, "The server name or address could not be resolved"},
        {kInetIncorrectUserName, "The user name is incorrect"},
        {kInetIncorrectPassword, "The password is incorrect"},
        {kInetLoginFailure, "The login request was denied"},
        {kInetInvalidOperation, "The requested operation is invalid"},
        {kInetOperationCancelled, "The operation was canceled"},
        {kInetItemNotFound, "The requested item could not be located"},
        {kInetCannotConnect, "A connection with the server could not be established"},
        {kInetConnectionAborted, "The connection with the server was terminated abnormally"},
        {kInetConnectionReset, "The connection with the server was reset"},
        {kInetInvalidProxyRequest, "The request to the proxy was invalid"},
        {kInetFtpDropped, "The FTP session was terminated"},
        {kInetInvalidServerResponse, "The server returned an invalid or unrecognized response"},
        {kInetSecurityChannelError, "A security error occurred"},
    };
    auto it = table.find(code);
    return it == table.end() ? std::string() : it->second;
}

void CNetworkUtils::GetInternetErrorText(const Error& error, std::string& text, int& code) {
    code = error.code;
    // The error's own message wins; the table is used only when it is empty, and the result is
    // capped at 2048 characters.
    text = error.message.empty() ? InternetErrorText(error.code) : error.message;
    if (text.size() > 2048) text.resize(2048);
}

// ---- Hardware exception report --------------------------------------------------------

void CNetworkUtils::CaptureStructuredException(const CapturedException& captured) {
    // Copies the record into the process-wide slot; the next capture or ClearCapturedException
    // replaces it.
    LastCapture() = captured;
}

void CNetworkUtils::ClearCapturedException() {
    LastCapture() = CapturedException{};
}

std::string CNetworkUtils::DescribeCapturedException() {
    const CapturedException& ex = LastCapture();
    switch (ex.code) {
    case 0xC0000005: {
        // Missing parameters read as 0; a first parameter of 0 is reported as a read and any other
        // value as a write.
        const uintptr_t kind = ex.parameters.size() > 0 ? ex.parameters[0] : 0;
        const uintptr_t where = ex.parameters.size() > 1 ? ex.parameters[1] : 0;
        return str::Format(
            "The thread attempted to %s a virtual address (0x%" PRIxPTR
            ") for which it does not have the appropriate access.",
            kind == 0 ? "read from" : "write to", where);
    }
    case 0x80000002:
        return "The thread attempted to read or write data that is misaligned on hardware that does not "
               "provide alignment. For example, 16-bit values must be aligned on 2-byte boundaries, 32-bit "
               "values on 4-byte boundaries, and so on.";
    case 0x80000003: return "A breakpoint was encountered.";
    case 0x80000004:
        return "A trace trap or other single-instruction mechanism signaled that one instruction has been "
               "executed.";
    case 0xC0000025: return "The thread attempted to continue execution after a noncontinuable exception occurred.";
    case 0xC000008C:
        return "The thread attempted to access an array element that is out of bounds, and the underlying "
               "hardware supports bounds checking.";
    case 0xC000008D:
        return "One of the operands in a floating-point operation is denormal. A denormal value is one that is "
               "too small to represent as a standard floating-point value.";
    case 0xC000008E: return "The thread attempted to divide a floating-point value by a floating-point divisor of zero.";
    case 0xC000008F:
        return "The result of a floating-point operation cannot be represented exactly as a decimal fraction.";
    case 0xC0000090: return "This exception represents any floating-point exception not included in this list.";
    case 0xC0000091:
        return "The exponent of a floating-point operation is greater than the magnitude allowed by the "
               "corresponding type.";
    case 0xC0000092: return "The stack overflowed or underflowed as the result of a floating-point operation.";
    case 0xC0000093:
        return "The exponent of a floating-point operation is less than the magnitude allowed by the "
               "corresponding type.";
    case 0xC0000094: return "The thread attempted to divide an integer value by an integer divisor of zero.";
    case 0xC0000095: return "The result of an integer operation caused a carry out of the most significant bit of the result.";
    case 0xC0000096:
        return "The thread attempted to execute an instruction whose operation is not allowed in the current "
               "machine mode.";
    default: return "Unknown hardware exception occurred.";
    }
}

std::string CNetworkUtils::StructuredExceptionText(const char* extraText) {
    std::string text = "A severe error occurred.  " + DescribeCapturedException() +
                       "  Storlane will attempt to recover.  It may be safest to restart Storlane.";
    // extraText follows a blank line only when it is non-null and non-empty.
    if (extraText && *extraText) {
        text += "\r\n\r\n";
        text += extraText;
    }
    return text;
}

void CNetworkUtils::ReportStructuredException(const char* extraText) {
    // Shown with the error icon; ShowMessage uses the same caption with a warning icon.
    ui::Current().MessageBox(StructuredExceptionText(extraText), kMessageCaption, ui::Buttons::Ok, ui::Icon::Error);
}

void CNetworkUtils::ShowMessage(const std::string& text) {
    ui::Current().MessageBox(text, kMessageCaption, ui::Buttons::Ok, ui::Icon::Warning);
}

}  // namespace kor::netwizard
