// The settings record, its review texts and the derivations the host's setters run.
#include "netwizard/api/networksettings.h"

#include "netwizard/net/networkutils.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {

using U = CNetworkUtils;

// Adds the passive note only when m_bPassiveFtp is set, then exactly one TLS line. The default
// branch covers kFtpTlsWhenOffered and any value outside the three modes, so an out-of-range mode
// still reads as "when offered".
std::string PassiveLine(const NetworkSettings& s) {
    std::string text = s.m_bPassiveFtp ? "  Using passive FTP transfers.\r\n" : "";
    switch (s.m_nFtpTlsMode) {
    case kFtpTlsPlain: return text + "  Plain FTP: the password is sent unencrypted.\r\n";
    case kFtpTlsRequired: return text + "  FTP over TLS required.\r\n";
    default: return text + "  FTP over TLS when the server offers it.\r\n";
    }
}

// One proxy block of the summaries; `label` is "HTTP" or "FTP".
std::string ProxySummary(const char* label, int mode, const std::string& server, uint16_t port,
                         const std::string& user, const std::string& password) {
    // Only the preconfigured and named modes get their own text. kProxyDirect and any other value
    // fall through to "direct". The named block shows server, port, user and the masked password.
    if (mode == kProxyPreconfigured) return str::Format("%s Proxy:\t\tdefault\r\n\r\n", label);
    if (mode == kProxyNamed)
        return str::Format(
            "%s Proxy:\t\tproxy\r\n  Server:\t\t\t%s\r\n  Port:\t\t\t%d\r\n  User:\t\t\t%s\r\n  Password:\t\t%s\r\n\r\n",
            label, server.c_str(), static_cast<int>(port), user.c_str(), MaskPassword(password).c_str());
    return str::Format("%s Proxy:\t\tdirect\r\n\r\n", label);
}

// ISP name and both proxies: the opening of the full and the brochure summary.
std::string SummaryOpening(const NetworkSettings& s) {
    std::string text;
    // The ISP line and its blank line are left out entirely when no ISP name is set.
    if (!s.m_strIspName.empty()) text += str::Format("ISP:\t\t\t%s\r\n\r\n", s.m_strIspName.c_str());
    text += ProxySummary("HTTP", s.m_nHttpProxyMode, s.m_strHttpProxyServerAddress, s.m_nHttpProxyPort,
                         s.m_strHttpProxyUserName, s.m_strHttpProxyPassword);
    text += ProxySummary("FTP", s.m_nFtpProxyMode, s.m_strFtpProxyServerAddress, s.m_nFtpProxyPort,
                         s.m_strFtpProxyUserName, s.m_strFtpProxyPassword);
    return text;
}

}  // namespace

// Keeps the length and drops the content: "s3cret!" (7 characters) becomes "*******", and an empty
// password gives an empty string.
std::string MaskPassword(const std::string& password) {
    return std::string(password.size(), '*');
}

// m_nCgiScriptId is set before Reset() because Reset() reads it to carry it over. Without this,
// the first Reset() would keep an indeterminate value.
NetworkSettings::NetworkSettings() : m_nCgiScriptId(0) {
    Reset();
}

// The prompt map starts empty and stays so, since CopyFieldsFrom skips it. The script id is zeroed
// first and then overwritten by the copy.
NetworkSettings::NetworkSettings(const NetworkSettings& other) : m_nCgiScriptId(0) {
    CopyFieldsFrom(other);
}

NetworkSettings& NetworkSettings::operator=(const NetworkSettings& other) {
    // The target's prompt map survives assignment, because CopyFieldsFrom never touches it.
    if (this != &other) CopyFieldsFrom(other);
    return *this;
}

// Covers every field except m_mapCustomPrompts, in declaration order. Both copying and Reset() go
// through here, so a new field left out of this list is neither copied nor reset.
void NetworkSettings::CopyFieldsFrom(const NetworkSettings& o) {
    m_nHttpProxyMode = o.m_nHttpProxyMode;
    m_strHttpProxyServerAddress = o.m_strHttpProxyServerAddress;
    m_nHttpProxyPort = o.m_nHttpProxyPort;
    m_strHttpProxyUserName = o.m_strHttpProxyUserName;
    m_strHttpProxyPassword = o.m_strHttpProxyPassword;
    m_nFtpProxyMode = o.m_nFtpProxyMode;
    m_strFtpProxyServerAddress = o.m_strFtpProxyServerAddress;
    m_nFtpProxyPort = o.m_nFtpProxyPort;
    m_strFtpProxyUserName = o.m_strFtpProxyUserName;
    m_strFtpProxyPassword = o.m_strFtpProxyPassword;
    m_strFtpServerAddress = o.m_strFtpServerAddress;
    m_strFtpUserName = o.m_strFtpUserName;
    m_strFtpPassword = o.m_strFtpPassword;
    m_strFtpPathToCgiBin = o.m_strFtpPathToCgiBin;
    m_strFtpPathFromCgiBinToCatalog = o.m_strFtpPathFromCgiBinToCatalog;
    m_strFtpPathFromCgiBinToWebRoot = o.m_strFtpPathFromCgiBinToWebRoot;
    m_strFtpLoginDirectory = o.m_strFtpLoginDirectory;
    m_strFtpAbsolutePathToCgiBin = o.m_strFtpAbsolutePathToCgiBin;
    m_strFtpAbsolutePathToWebRoot = o.m_strFtpAbsolutePathToWebRoot;
    m_strFtpAbsolutePathToCatalog = o.m_strFtpAbsolutePathToCatalog;
    m_bPassiveFtp = o.m_bPassiveFtp;
    m_nFtpTlsMode = o.m_nFtpTlsMode;
    m_strWebSiteUrl = o.m_strWebSiteUrl;
    m_strWebServerSoftware = o.m_strWebServerSoftware;
    m_strCatalogUrl = o.m_strCatalogUrl;
    m_strCodebase = o.m_strCodebase;
    m_strCgiBinUrl = o.m_strCgiBinUrl;
    m_nCgiScriptId = o.m_nCgiScriptId;
    m_strPerlPath = o.m_strPerlPath;
    m_strCgiExtension = o.m_strCgiExtension;
    m_strCgiPathFromCgiBinToCatalog = o.m_strCgiPathFromCgiBinToCatalog;
    m_bScriptExecutionDirectoryState = o.m_bScriptExecutionDirectoryState;
    m_nVendorMailFlag = o.m_nVendorMailFlag;
    m_nCustomerMailFlag = o.m_nCustomerMailFlag;
    m_strSmtpServerAddress = o.m_strSmtpServerAddress;
    m_strEmailAddress = o.m_strEmailAddress;
    m_strIspName = o.m_strIspName;
    m_bCustomerAccounts = o.m_bCustomerAccounts;
    m_bOldMicrosoftFtpServer = o.m_bOldMicrosoftFtpServer;
    m_nMD5InstalledState = o.m_nMD5InstalledState;
    m_nNonParsedHeadersState = o.m_nNonParsedHeadersState;
    m_strIspFileName = o.m_strIspFileName;
    m_nIspFileIsTest = o.m_nIspFileIsTest;
    m_nSslSeparateCgiBin = o.m_nSslSeparateCgiBin;
    m_nSslSeparateFtp = o.m_nSslSeparateFtp;
    m_nSslSeparateServer = o.m_nSslSeparateServer;
    m_nSmtpAuthRequired = o.m_nSmtpAuthRequired;
    m_strSmtpUserName = o.m_strSmtpUserName;
    m_strSmtpPassword = o.m_strSmtpPassword;
    m_nServerOsKind = o.m_nServerOsKind;
}

void NetworkSettings::Reset() {
    // Everything the host or the wizard may have set, except the script id and the
    // host's prompts, which outlive a reset.
    const int scriptId = m_nCgiScriptId;
    // Saved before the defaults are copied in and restored afterwards, so a reset keeps the host's
    // prompts along with the script id.
    std::map<int, std::string> prompts = std::move(m_mapCustomPrompts);
    // The tag constructor builds the defaults without calling Reset(). Using the public default
    // constructor here would call Reset() again and recurse without end.
    NetworkSettings defaults(DefaultsTag{});
    CopyFieldsFrom(defaults);
    m_nCgiScriptId = scriptId;
    m_mapCustomPrompts = std::move(prompts);
}

// Fields not listed start empty, which covers every string except m_strCodebase.
NetworkSettings::NetworkSettings(DefaultsTag)
    : m_nHttpProxyMode(kProxyDirect),
      m_nHttpProxyPort(80),
      m_nFtpProxyMode(kProxyDirect),
      m_nFtpProxyPort(21),
      m_bPassiveFtp(false),
      m_nFtpTlsMode(kFtpTlsWhenOffered),
      m_strCodebase("./"),
      m_nCgiScriptId(0),
      m_bScriptExecutionDirectoryState(true),
      m_nVendorMailFlag(0),
      m_nCustomerMailFlag(0),
      m_bCustomerAccounts(false),
      m_bOldMicrosoftFtpServer(false),
      m_nMD5InstalledState(1),
      m_nNonParsedHeadersState(1),
      m_nIspFileIsTest(0),
      m_nSslSeparateCgiBin(0),
      m_nSslSeparateFtp(0),
      m_nSslSeparateServer(0),
      m_nSmtpAuthRequired(0),
      m_nServerOsKind(kServerOsUnknown) {}

// find() rather than operator[] keeps the method const and never inserts an entry for an unknown
// number.
std::string NetworkSettings::CustomPrompt(int promptId) const {
    auto it = m_mapCustomPrompts.find(promptId);
    return it == m_mapCustomPrompts.end() ? std::string() : it->second;
}

bool NetworkSettings::IsIisServer() const {
    // A case-sensitive substring test on the last Server header, so any header containing
    // "Microsoft-IIS" anywhere counts.
    return m_strWebServerSoftware.find("Microsoft-IIS") != std::string::npos;
}

// Order is ISP and proxies, the FTP account with its transfer lines, catalog URL, codebase, the
// CGI block, then whichever mail lines apply. Every password goes through MaskPassword.
std::string NetworkSettings::FullSummary() const {
    std::string text = SummaryOpening(*this);
    text += str::Format(
        "FTP Server:\t\t%s\r\n  User:\t\t\t%s\r\n  Password:\t\t%s\r\n%s  Path to the CGI-BIN Directory:\r\n"
        "\t\t\t%s\r\n  Path from the CGI-BIN Directory to the Catalog Directory:\r\n\t\t\t%s\r\n\r\n",
        m_strFtpServerAddress.c_str(), m_strFtpUserName.c_str(), MaskPassword(m_strFtpPassword).c_str(),
        PassiveLine(*this).c_str(), m_strFtpPathToCgiBin.c_str(), m_strFtpPathFromCgiBinToCatalog.c_str());
    text += str::Format("Catalog URL:\t\t%s\r\n\r\n", m_strCatalogUrl.c_str());
    text += str::Format("Codebase:\t\t%s\r\n\r\n", m_strCodebase.c_str());
    text += str::Format(
        "CGI-BIN URL:\t\t%s\r\nPerl Location:\t\t%s\r\nCGI Script Extension:\t%s\r\n"
        "Path from the CGI-BIN Directory to the Catalog Directory (as viewed from the CGI Script):\r\n"
        "\t\t\t%s\r\nCGI Script ID:\t\t%d\r\n\r\n",
        m_strCgiBinUrl.c_str(), m_strPerlPath.c_str(), m_strCgiExtension.c_str(),
        m_strCgiPathFromCgiBinToCatalog.c_str(), m_nCgiScriptId);
    // The mail server is listed when any mail or account feature is on, even customer accounts
    // alone with both mail flags 0. The address line appears only with vendor mail, and the SMTP
    // login only when authentication is required.
    if (m_nCustomerMailFlag || m_nVendorMailFlag || m_bCustomerAccounts)
        text += str::Format("Mail Server:\t\t%s\r\n", m_strSmtpServerAddress.c_str());
    if (m_nVendorMailFlag) text += str::Format("Email Address:\t\t%s\r\n\r\n", m_strEmailAddress.c_str());
    if (m_nSmtpAuthRequired) {
        text += str::Format("SMTP User Name:\t\t%s\r\n", m_strSmtpUserName.c_str());
        text += str::Format("SMTP Password:\t\t%s\r\n\r\n", MaskPassword(m_strSmtpPassword).c_str());
    }
    return text;
}

std::string NetworkSettings::BrochureSummary() const {
    // Same opening and FTP block as FullSummary, but the path shown as the brochure directory is
    // m_strFtpPathFromCgiBinToCatalog. No CGI, codebase or mail sections follow.
    std::string text = SummaryOpening(*this);
    text += str::Format(
        "FTP Server:\t\t%s\r\n  User:\t\t\t%s\r\n  Password:\t\t%s\r\n%s  Path to the Brochure Directory:\r\n"
        "\t\t\t%s\r\n\r\n",
        m_strFtpServerAddress.c_str(), m_strFtpUserName.c_str(), MaskPassword(m_strFtpPassword).c_str(),
        PassiveLine(*this).c_str(), m_strFtpPathFromCgiBinToCatalog.c_str());
    text += str::Format("Catalog URL:\t\t%s\r\n\r\n", m_strCatalogUrl.c_str());
    return text;
}

std::string NetworkSettings::SecureServerSummary() const {
    // Eight fields decide emptiness; the proxy, ISP and mail fields are not among them. Since
    // Reset() gives m_strCodebase "./", a freshly reset record still yields the block unless the
    // codebase was cleared.
    const bool allEmpty = m_strFtpServerAddress.empty() && m_strFtpUserName.empty() && m_strFtpPassword.empty() &&
                          m_strFtpPathToCgiBin.empty() && m_strCatalogUrl.empty() && m_strCodebase.empty() &&
                          m_strCgiBinUrl.empty() && m_strCgiPathFromCgiBinToCatalog.empty();
    if (allEmpty) return {};
    std::string text =
        "\r\n----------------------------------  Secure Server Settings  ----------------------------------\r\n\r\n";
    text += str::Format(
        "FTP Server:\t\t%s\r\n  User:\t\t\t%s\r\n  Password:\t\t%s\r\n%s  Path to the CGI-BIN Directory:\r\n"
        "\t\t\t%s\r\n\r\n",
        m_strFtpServerAddress.c_str(), m_strFtpUserName.c_str(), MaskPassword(m_strFtpPassword).c_str(),
        PassiveLine(*this).c_str(), m_strFtpPathToCgiBin.c_str());
    text += str::Format("Codebase:\t\t%s\r\n\r\n", m_strCodebase.c_str());
    text += str::Format("Catalog URL:\t\t%s\r\n\r\n", m_strCatalogUrl.c_str());
    text += str::Format(
        "CGI-BIN URL:\t\t%s\r\nPath from the CGI-BIN Directory to the Catalog Directory (as viewed from the CGI "
        "Script):\r\n\t\t\t%s\r\n",
        m_strCgiBinUrl.c_str(), m_strCgiPathFromCgiBinToCatalog.c_str());
    return text;
}

// ---- Derivations ----------------------------------------------------------------------

void SetWebSiteAddress(NetworkSettings& record, const std::string& text) {
    if (!text.empty()) record.m_strWebSiteUrl = text;
    U::EnsureTrailingSlash(record.m_strWebSiteUrl);
    // Without a web site address there is nothing to place the catalog under; a bare
    // "kcatalog/" would pass for a catalog address later.
    if (record.m_strCatalogUrl.empty() && !record.m_strWebSiteUrl.empty()) {
        record.m_strCatalogUrl = record.m_strWebSiteUrl;
        U::AppendCatalogDirectory(record.m_strCatalogUrl);
    }
}

bool DeriveWebSiteAddress(NetworkSettings& record, bool secure) {
    // An address already present wins and nothing is derived. The true result is what the host
    // setters use to raise confirmEachDefault.
    if (!record.m_strWebSiteUrl.empty()) return true;
    std::string candidate;
    if (auto url = U::ParseUrl(record.m_strCgiBinUrl)) {
        candidate = (secure ? "https://" : "http://") + url->server + "/";
    } else {
        candidate = record.m_strCgiBinUrl;
        U::StripTrailingSlashes(candidate);
        const size_t lastSlash = candidate.rfind('/');
        if (lastSlash != std::string::npos && lastSlash >= 8) candidate.erase(lastSlash);
        U::EnsureTrailingSlash(candidate);
    }
    // An empty cgi-bin address yields an empty candidate, which SetWebSiteAddress treats as
    // "keep". The record then stays without a web site or catalog address.
    SetWebSiteAddress(record, candidate);
    // Returns false even when nothing could be derived; it only reports that no address was there
    // before.
    return false;
}

int ProxyModeFromHost(int hostMode) {
    // Host numbers differ from the record's: host 0 (None) gives kProxyDirect (1), host 1
    // (Default) gives kProxyPreconfigured (0) and host 2 (Proxy) gives kProxyNamed (3). A result
    // of -1 tells the caller to leave the record alone.
    switch (hostMode) {
    case 0: return kProxyDirect;
    case 1: return kProxyPreconfigured;
    case 2: return kProxyNamed;
    default: return -1;
    }
}

int ProxyModeToHost(int mode) {
    // Inverse of ProxyModeFromHost for the three modes, so record value 3 reads back as host 2.
    if (mode == kProxyPreconfigured) return 1;
    if (mode == kProxyNamed) return 2;
    return 0;  // direct, and anything the record should not hold
}

// ---- Library state --------------------------------------------------------------------

LibraryState& Library() {
    // A function-local static, built on the first call with its initialization serialized by the
    // language and destroyed at exit.
    static LibraryState state;
    return state;
}

void LibraryState::Init(bool customerAccounts) {
    // Both records are reset and given the same customer-accounts flag. sslMode, brochureOnly,
    // confirmEachDefault, dataDirectory and registryLocation are left as they were.
    for (NetworkSettings* record : {&main, &secure}) {
        record->Reset();
        record->m_bCustomerAccounts = customerAccounts;
    }
}

void LibraryState::SetWebSiteUrl(const std::string& text) {
    // Any non-empty web site address clears the flag, even if SetCgiBinUrl raised it earlier.
    if (!text.empty()) confirmEachDefault = false;
    SetWebSiteAddress(main, text);
}

void LibraryState::SetCgiBinUrl(const std::string& text) {
    main.m_strCgiBinUrl = text;
    // The flag is raised only when a web site address already existed, so call order decides it.
    // Web site then cgi-bin leaves it true; cgi-bin then web site ends false.
    if (DeriveWebSiteAddress(main, false)) confirmEachDefault = true;
}

void LibraryState::SetSslCgiBinUrl(const std::string& text) {
    secure.m_strCgiBinUrl = text;
    // An empty main address has no https form ("https://" alone is no address).
    if (text.empty() && !main.m_strCgiBinUrl.empty()) {
        secure.m_strCgiBinUrl = main.m_strCgiBinUrl;
        U::ConvertScheme(secure.m_strCgiBinUrl, true);
    }
    // Derivation runs on the secure record in https form, filling that record's own web site and
    // catalog addresses.
    if (DeriveWebSiteAddress(secure, true)) confirmEachDefault = true;
}

void LibraryState::SetCatalogUrl(const std::string& text) {
    // Empty text is ignored rather than clearing anything. A non-empty text replaces the catalog
    // in both records, overriding any derived value.
    if (text.empty()) return;
    main.m_strCatalogUrl = text;
    secure.m_strCatalogUrl = text;
}

void LibraryState::SetSslCatalogUrl(const std::string& text) {
    if (!text.empty()) {
        secure.m_strCatalogUrl = text;
        return;
    }
    secure.m_strCatalogUrl = main.m_strCatalogUrl;
    if (!secure.m_strCatalogUrl.empty()) U::ConvertScheme(secure.m_strCatalogUrl, true);
}

void LibraryState::SetFtpPathFromCgiBinToCatalog(const std::string& text) {
    std::string& path = main.m_strFtpPathFromCgiBinToCatalog;
    path = text;
    // An empty path stays empty; anything else ends in "/".
    U::EnsureTrailingSlash(path);
    // The web-root path is derived only while it is still empty, and only from a path longer than
    // the catalog directory name plus its slash. A path that is nothing but that directory
    // therefore never yields an empty web root.
    const size_t minimum = std::char_traits<char>::length(CNetworkUtils::kCatalogDirectory) + 1;
    if (main.m_strFtpPathFromCgiBinToWebRoot.empty() && path.size() > minimum) {
        main.m_strFtpPathFromCgiBinToWebRoot = path;
        U::RemoveCatalogDirectory(main.m_strFtpPathFromCgiBinToWebRoot);
    }
}

void LibraryState::SetHttpProxyMode(int hostMode) {
    // An out-of-range host number leaves the main mode unchanged. The secure record copies main
    // either way, so after this call both hold the same mode.
    const int mode = ProxyModeFromHost(hostMode);
    if (mode >= 0) main.m_nHttpProxyMode = mode;
    secure.m_nHttpProxyMode = main.m_nHttpProxyMode;
}

void LibraryState::SetFtpProxyMode(int hostMode) {
    const int mode = ProxyModeFromHost(hostMode);
    if (mode >= 0) main.m_nFtpProxyMode = mode;
    secure.m_nFtpProxyMode = main.m_nFtpProxyMode;
}

std::string LibraryState::ReviewText() const {
    // sslMode 2 reviews the secure record as the site's own. With 1, the secure record's block is
    // appended to the main summary; with 0, the main record is shown alone.
    const NetworkSettings& own = sslMode == 2 ? secure : main;
    const NetworkSettings& other = sslMode == 2 ? main : secure;
    // Brochure mode returns only the reviewed record's brochure text, with no secure block even
    // when sslMode is 1.
    if (brochureOnly) return own.BrochureSummary();
    std::string text = own.FullSummary();
    if (sslMode == 1) text += other.SecureServerSummary();
    return text;
}

}  // namespace kor::netwizard
