// The wizard's shared network and text utilities: address repair and checks, host
// name resolution with WinSock-style error codes, path and catalog directory
// helpers, the edit fields' character filters and the error texts shown to users.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kor::netwizard {

// WinSock error codes that the wizard's messages select on.
enum WinSockError : int {
    kWsaNotInitialised = 10093,
    kWsaNetworkDown = 10050,
    kWsaHostNotFound = 11001,
    kWsaTryAgain = 11002,
    kWsaNoRecovery = 11003,
    kWsaNoData = 11004,
    kWsaInProgress = 10036,
    kWsaFault = 10014,
    kWsaInterrupted = 10004,
};

// WinINet error codes that the internet layer reports and the messages select on.
enum InternetError : int {
    kInetTimeout = 12002,
    kInetExtendedError = 12003,
    kInetInternalError = 12004,
    kInetInvalidUrl = 12005,
    kInetUnrecognizedScheme = 12006,
    kInetNameNotResolved = 12007,
    kInetIncorrectUserName = 12013,
    kInetIncorrectPassword = 12014,
    kInetLoginFailure = 12015,
    kInetInvalidOperation = 12016,
    kInetOperationCancelled = 12017,
    kInetItemNotFound = 12028,
    kInetCannotConnect = 12029,
    kInetConnectionAborted = 12030,
    kInetConnectionReset = 12031,
    kInetForceRetry = 12032,
    kInetInvalidProxyRequest = 12033,
    kInetFtpDropped = 12111,
    kInetInvalidServerResponse = 12152,
    kInetSecurityChannelError = 12157,
};

// A URL split as the wizard's address fields need it. Only "scheme://server..." forms
// parse; the server may carry "user:password@" (dropped) and ":port".
struct ParsedUrl {
    std::string scheme;  // lower case: "http", "https", "ftp", ...
    std::string server;  // host name as written (case kept)
    std::string object;  // "/" and the rest; "/" when the address has no path
    uint16_t port = 0;   // the given port, else the scheme's default (80, 443, 21; 0 unknown)
    bool IsHttp() const { return scheme == "http"; }
    bool IsHttps() const { return scheme == "https"; }
};

// A host entry as a name or reverse look-up gives it.
struct HostEntry {
    std::string name;                 // canonical (or reverse-resolved) name
    std::vector<uint32_t> addresses;  // IPv4, network byte order
};

// The hardware exception report's capture: code, flags, address and parameter words.
struct CapturedException {
    uint32_t code = 0xC0000025;  // "noncontinuable" when nothing was captured
    uint32_t flags = 0;
    uintptr_t address = 0;
    std::vector<uintptr_t> parameters;
};

class CNetworkUtils {
public:
    // Thrown by the test-script operations to abandon a test whose failure has been
    // reported already; callers catch it and treat the step as failed.
    enum CNetworkUtilsException { General = 0, PermissionsNotSet = 2 };

    // The catalog directory's fixed name.
    static constexpr const char* kCatalogDirectory = "kcatalog";

    // ---- Host names and addresses -------------------------------------------------
    // IPv4 address in network order; 0 for an empty name or a failed look-up.
    // "255.255.255.255" gives the all-ones address.
    static uint32_t ResolveHostAddress(const std::string& name);
    // False with a WinSock code (11001..11004, ...) and its message when the name
    // cannot be resolved; a dotted name that does not convert gives 11001.
    static bool CheckHostName(const std::string& name, int& errorCode, std::string& message);
    // Digits-and-dots names are looked up in reverse, others by name; nullopt on failure.
    static std::optional<HostEntry> LookupHost(const std::string& name);
    // The message for a WinSock code; empty for codes the table does not know.
    static std::string WinSockErrorText(int code);
    // The WinSock code for a getaddrinfo/getnameinfo result (EAI_*): no such name
    // 11001, temporary failure 11002, no address of the kind 11004, else 11003.
    static int WinSockErrorFromResolver(int eaiCode);

    // False with "A server name must be specified." or "\"NAME\" is an invalid
    // server name." when the name breaks the host-name character rules.
    static bool ValidateServerName(const std::string& name, std::string& message);
    // A server address as typed into a field: "host" or "host:port". False with a
    // message that names the field (`field`, e.g. "FTP server address") and the value
    // and says what is wrong: a port outside 1 to 65535, or the name (as
    // ValidateServerName). `host` is the name part.
    static bool ValidateServerAddress(const std::string& address, std::string_view field, std::string& host,
                                      std::string& message);
    // Repairs a typed web address in place (scheme prefix, trailing "/"); false with
    // a message when it cannot be used. sslRequired gives "https://".
    static bool NormalizeUrl(std::string& address, std::string& message, bool sslRequired);
    // Turns the first "http://" into "https://" (or back); true when it changed.
    static bool ConvertScheme(std::string& address, bool toHttps);
    // Splits "scheme://[user[:pw]@]server[:port][/object]"; nullopt when it does not parse.
    static std::optional<ParsedUrl> ParseUrl(std::string_view address);

    // ---- Paths and texts (FTP and URL paths: "/"; both separators are accepted) ----
    static void StripTrailingSlashes(std::string& text);     // every trailing "/" and "\"
    static void EnsureTrailingSlash(std::string& text);      // "/" unless empty or present
    static void EnsureTrailingBackslash(std::string& text);  // the same with "\"
    static std::string DirectoryPart(const std::string& path);  // before the last "/" or "\"
    static std::string FileNamePart(const std::string& path);   // after it (or all)
    // Components between "/": a leading "/" of the remaining text gives an element "/",
    // empty components are dropped.
    static void SplitPath(const std::string& path, std::vector<std::string>& parts);
    // A local file of the host's data directory: `fileName` may name a sub-folder with
    // either separator (".\Original\X.pm"); joined with the native separator.
    static std::string LocalDataPath(std::string_view dataDirectory, std::string_view fileName);

    static bool EndsWithCatalogDirectory(const std::string& text);
    static void RemoveCatalogDirectory(std::string& text);  // unchanged unless it ends with it
    static void AppendCatalogDirectory(std::string& text);  // unchanged when it ends with it

    // An address of the usual form (local part, "@", a domain of dotted names) made
    // of printable ASCII: a blank, a control character or a character above 126 makes
    // it invalid, as the mail test script and most mail servers would refuse it.
    static bool IsValidMailAddress(const std::string& text);
    // Why `text` is no valid mail address, naming it ("" when it is valid).
    static std::string MailAddressProblem(const std::string& text);
    static bool IsPrintableAscii(const std::string& text);  // every char in 33..126
    // Removes the characters that the field kind forbids; true when it removed any.
    // Kinds without a rule here leave the text alone and return false.
    static bool FilterCharacters(int kind, std::string& text);

    // ---- Error texts ---------------------------------------------------------------
    // code = errno; text = the system's message for it ("" when there is none).
    static void GetLastErrorText(int& code, std::string& text);
    static std::string SystemErrorText(int code);
    // text and code of a failed internet operation (text cut to 2048 characters);
    // an empty message is replaced by InternetErrorText(code).
    static void GetInternetErrorText(const Error& error, std::string& text, int& code);
    // A fixed text for the WinINet codes our internet layer produces; "" for others.
    static std::string InternetErrorText(int code);

    // ---- Hardware exception report (the guard around FTP directory changes) ---------
    static constexpr const char* kFtpDirectoryChangeExtra =
        "This error occurred while changing directories using FTP. This may be caused by an "
        "error in the Microsoft run time library wininet.dll.\r\nThe error has been corrected in "
        "wininet.dll version 5.00.2314.1003, which is installed with IE5.\r\nIf you are "
        "consistently getting this error and are using an earlier version of wininet.dll it is "
        "recommended that an upgrade is obtained.";
    // Records an exception for the next report (replacing the previous capture).
    static void CaptureStructuredException(const CapturedException& captured);
    static void ClearCapturedException();
    // The description of the captured exception and the whole report text.
    static std::string DescribeCapturedException();
    static std::string StructuredExceptionText(const char* extraText);
    // Shows the report (error icon, OK) through the ui port; extraText may be null.
    static void ReportStructuredException(const char* extraText);

    // Shows `text` as plain text with an OK button (the wizard's message box).
    static void ShowMessage(const std::string& text);
};

}  // namespace kor::netwizard
