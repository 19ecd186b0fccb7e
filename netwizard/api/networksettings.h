// The wizard's settings record (one for the web server, one for the secure server),
// the texts it renders for the review, and the library-wide values.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kor::netwizard {

// How traffic leaves the machine, as the internet layer numbers its access types.
enum ProxyMode : int {
    kProxyPreconfigured = 0,  // the system's settings (the proxy page's "Default")
    kProxyDirect = 1,         // no proxy ("None")
    kProxyNamed = 3,          // the record's proxy server ("Proxy")
};

// How the FTP account's logins use explicit FTP over TLS (the internet layer's numbers).
enum FtpTlsMode : int {
    kFtpTlsPlain = 0,        // plain FTP only
    kFtpTlsWhenOffered = 1,  // TLS when the server offers it (AUTH TLS), else plain
    kFtpTlsRequired = 2,     // a server without TLS is an error
};

// Operating system of the web server as the script tests report it.
enum ServerOsKind : int { kServerOsUnknown = 0, kServerOsWindows = 1, kServerOsVms = 2, kServerOsOther = 3 };

// One set of publishing settings. Plain data: the pages change the fields in place.
// Copying copies every field except m_mapCustomPrompts (which belongs to the
// instance the host filled); assigning a record to itself changes nothing.
// The proxy sessions are not part of the record: a ProxySession is bound to a
// record by whoever opens connections with it.
class NetworkSettings {
public:
    NetworkSettings();
    NetworkSettings(const NetworkSettings& other);
    NetworkSettings& operator=(const NetworkSettings& other);

    // Every field back to its default, except m_nCgiScriptId and m_mapCustomPrompts.
    void Reset();

    // The review texts. Passwords are shown as one "*" per character.
    std::string FullSummary() const;
    std::string BrochureSummary() const;
    // Empty when all the secure server's own fields are empty.
    std::string SecureServerSummary() const;

    // A custom prompt by number; "" when the host gave none.
    std::string CustomPrompt(int promptId) const;

    // The server counts as IIS when its Server header says so.
    bool IsIisServer() const;

    // Fields, in declaration order (defaults as Reset() gives them).
    int m_nHttpProxyMode;                    // ProxyMode
    std::string m_strHttpProxyServerAddress;
    uint16_t m_nHttpProxyPort;               // 80
    std::string m_strHttpProxyUserName;
    std::string m_strHttpProxyPassword;
    int m_nFtpProxyMode;                     // ProxyMode
    std::string m_strFtpProxyServerAddress;
    uint16_t m_nFtpProxyPort;                // 21
    std::string m_strFtpProxyUserName;
    std::string m_strFtpProxyPassword;
    std::string m_strFtpServerAddress;
    std::string m_strFtpUserName;
    std::string m_strFtpPassword;
    std::string m_strFtpPathToCgiBin;            // may be relative to the login directory
    std::string m_strFtpPathFromCgiBinToCatalog; // ends in "/" when not empty
    std::string m_strFtpPathFromCgiBinToWebRoot;
    std::string m_strFtpLoginDirectory;          // absolute
    std::string m_strFtpAbsolutePathToCgiBin;
    std::string m_strFtpAbsolutePathToWebRoot;
    std::string m_strFtpAbsolutePathToCatalog;
    bool m_bPassiveFtp;
    int m_nFtpTlsMode;                           // FtpTlsMode; 1 (also for hosts that never set it)
    std::string m_strWebSiteUrl;                 // ends in "/" when not empty
    std::string m_strWebServerSoftware;          // the last Server header seen
    std::string m_strCatalogUrl;
    std::string m_strCodebase;                   // "./"
    std::string m_strCgiBinUrl;
    int m_nCgiScriptId;                          // 0..32767; kept by Reset()
    std::string m_strPerlPath;
    std::string m_strCgiExtension;               // with the dot
    std::string m_strCgiPathFromCgiBinToCatalog;
    bool m_bScriptExecutionDirectoryState;       // true
    int m_nVendorMailFlag;                       // 0/1
    int m_nCustomerMailFlag;                     // 0/1
    std::string m_strSmtpServerAddress;
    std::string m_strEmailAddress;
    std::string m_strIspName;
    bool m_bCustomerAccounts;
    bool m_bOldMicrosoftFtpServer;
    int m_nMD5InstalledState;                    // 1
    int m_nNonParsedHeadersState;                // 1
    std::string m_strIspFileName;
    int m_nIspFileIsTest;
    int m_nSslSeparateCgiBin;
    int m_nSslSeparateFtp;
    int m_nSslSeparateServer;
    int m_nSmtpAuthRequired;                     // 0/1
    std::string m_strSmtpUserName;
    std::string m_strSmtpPassword;
    int m_nServerOsKind;                         // ServerOsKind
    std::map<int, std::string> m_mapCustomPrompts;  // kept by Reset(), not copied

private:
    struct DefaultsTag {};
    explicit NetworkSettings(DefaultsTag);  // every field at its default
    void CopyFieldsFrom(const NetworkSettings& other);
};

// One "*" per character of a password, as every summary shows it.
std::string MaskPassword(const std::string& password);

// The library's state for its whole lifetime: both records and the values that
// the host sets for the library as a whole.
struct LibraryState {
    NetworkSettings main;
    NetworkSettings secure;
    int sslMode = 0;               // 0 no SSL, 1 part of the site, 2 the whole site
    bool brochureOnly = false;
    bool confirmEachDefault = false;
    std::string dataDirectory;     // native path of the host's test files
    std::string registryLocation;  // key under HKEY_CURRENT_USER

    // The host's operations behind the exports (the C functions only forward).
    void Init(bool customerAccounts);
    void SetWebSiteUrl(const std::string& text);             // main record
    void SetCgiBinUrl(const std::string& text);              // main record
    void SetSslCgiBinUrl(const std::string& text);           // secure record
    void SetCatalogUrl(const std::string& text);             // both records
    void SetSslCatalogUrl(const std::string& text);          // secure record
    void SetFtpPathFromCgiBinToCatalog(const std::string& text);  // main record
    void SetHttpProxyMode(int hostMode);
    void SetFtpProxyMode(int hostMode);

    // The review text as the final page shows it for the current library values.
    std::string ReviewText() const;
};

// The library's one instance (created on first use, which is library load).
LibraryState& Library();

// Derivations shared with the pages.
// Sets the web site address (when `text` is not empty), makes it end in "/" and
// fills an empty catalog address from it.
void SetWebSiteAddress(NetworkSettings& record, const std::string& text);
// Derives the web site address from the cgi-bin address (secure: "https://" form).
// Returns true when the record already had a web site address (nothing derived).
bool DeriveWebSiteAddress(NetworkSettings& record, bool secure);
// The host's proxy mode numbers (0 None, 1 Default, 2 Proxy) to and from ours;
// ProxyModeFromHost gives -1 for a host number outside 0..2, ProxyModeToHost 0 (None)
// for a record value outside the three modes.
int ProxyModeFromHost(int hostMode);
int ProxyModeToHost(int mode);

}  // namespace kor::netwizard
