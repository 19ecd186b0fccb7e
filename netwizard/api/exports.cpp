// The C exports: each forwards to the library state and lets no exception out.
#include "netwizard/api/netsetupwizard.h"

#include <cstdio>
#include <exception>
#include <string>

#include "netwizard/api/networksettings.h"
#if defined(NETSETUPWIZARD_HAS_WINDOWS)
#include "netwizard/ui/runwizard.h"
#endif

using kor::netwizard::Library;
using kor::netwizard::NetworkSettings;

namespace {

// A null pointer maps to an empty string, so no setter ever builds a std::string from null.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

// Runs a setter; an allocation failure leaves the value as it was rather than
// unwinding into the host.
template <class F>
void Guarded(F&& body) noexcept {
    // The noexcept on this function, together with the catch-all, keeps every exception inside the
    // library, so none crosses the C boundary to the host.
    try {
        body();
    } catch (...) {
    }
}

// The summaries handed to the host live here until the same export runs again.
struct SummaryBuffers {
    // There is one buffer per summary export, so calling CWGetSettingsSummary does not invalidate
    // a pointer returned earlier by CWGetBrochureSummary.
    std::string settings, brochure, secure;
};
SummaryBuffers& Summaries() {
    // A function-local static is built on first use, and C++ makes that initialization
    // thread-safe.
    static SummaryBuffers buffers;
    return buffers;
}

// Renders through the pointer to member into the slot. If rendering throws, the slot keeps its
// earlier text (empty on the first call), so the returned pointer is always valid. It stays valid
// until the slot is next assigned.
const char* Keep(std::string& slot, std::string (NetworkSettings::*render)() const, const NetworkSettings& record) {
    Guarded([&] { slot = (record.*render)(); });
    return slot.c_str();
}

// The records exist from load to unload: build them while the library is loaded.
__attribute__((constructor)) void CreateRecordsAtLoad() {
    // Calling Library() here, inside Guarded, builds the records without letting a throw abort the
    // loading of the library.
    Guarded([] { (void)Library(); });
}

}  // namespace

// A string field written in both records.
#define CW_STRING_BOTH(Name, member)                                                           \
    extern "C" void CWSet##Name(const char* text) {                                            \
        Guarded([&] {                                                                          \
            Library().main.member = Text(text);                                                \
            Library().secure.member = Library().main.member;                                   \
        });                                                                                    \
    }                                                                                          \
    extern "C" const char* CWGet##Name(void) { return Library().main.member.c_str(); }

// A string field of one record.
#define CW_STRING_ONE(Name, record, member)                                                    \
    extern "C" void CWSet##Name(const char* text) {                                            \
        Guarded([&] { Library().record.member = Text(text); });                                \
    }                                                                                          \
    extern "C" const char* CWGet##Name(void) { return Library().record.member.c_str(); }

extern "C" void CWInit(bool customerAccounts) {
    Guarded([&] { Library().Init(customerAccounts); });
}

// Any exception from the wizard is reported on standard error and turned into CW_RESULT_CANCEL. A
// build without windows returns the same value, so to the host every failure looks like the user
// cancelling.
extern "C" int CWDoModal(void) {
#if defined(NETSETUPWIZARD_HAS_WINDOWS)
    try {
        return kor::netwizard::views::RunWizardModal(Library());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "NetSetupWizard: the wizard stopped: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "NetSetupWizard: the wizard stopped on an unexpected error\n");
    }
#else
    std::fprintf(stderr, "NetSetupWizard: this build has no windows to show the wizard in\n");
#endif
    return CW_RESULT_CANCEL;
}

// Mode conversion is left to Library. The getter maps the main record's stored mode back to the
// host's numbering through ProxyModeToHost, so the stored form can differ from the number the host
// passed.
extern "C" void CWSetHttpProxyMode(int mode) { Library().SetHttpProxyMode(mode); }
extern "C" int CWGetHttpProxyMode(void) { return kor::netwizard::ProxyModeToHost(Library().main.m_nHttpProxyMode); }
// The macro writes the main record and then copies that value into the secure record, so both hold
// the same text; the getter reads the main record.
CW_STRING_BOTH(HttpProxyServerAddress, m_strHttpProxyServerAddress)
extern "C" void CWSetHttpProxyPort(unsigned short port) {
    Library().main.m_nHttpProxyPort = port;
    Library().secure.m_nHttpProxyPort = port;
}
extern "C" unsigned short CWGetHttpProxyPort(void) { return Library().main.m_nHttpProxyPort; }
CW_STRING_BOTH(HttpProxyUserName, m_strHttpProxyUserName)
CW_STRING_BOTH(HttpProxyPassword, m_strHttpProxyPassword)

extern "C" void CWSetFtpProxyMode(int mode) { Library().SetFtpProxyMode(mode); }
extern "C" int CWGetFtpProxyMode(void) { return kor::netwizard::ProxyModeToHost(Library().main.m_nFtpProxyMode); }
CW_STRING_BOTH(FtpProxyServerAddress, m_strFtpProxyServerAddress)
extern "C" void CWSetFtpProxyPort(unsigned short port) {
    Library().main.m_nFtpProxyPort = port;
    Library().secure.m_nFtpProxyPort = port;
}
extern "C" unsigned short CWGetFtpProxyPort(void) { return Library().main.m_nFtpProxyPort; }
CW_STRING_BOTH(FtpProxyUserName, m_strFtpProxyUserName)
CW_STRING_BOTH(FtpProxyPassword, m_strFtpProxyPassword)

CW_STRING_ONE(FtpServerAddress, main, m_strFtpServerAddress)
CW_STRING_ONE(FtpUserName, main, m_strFtpUserName)
CW_STRING_ONE(FtpPassword, main, m_strFtpPassword)
CW_STRING_ONE(FtpPathToCgiBin, main, m_strFtpPathToCgiBin)
extern "C" void CWSetFtpPathFromCgiBinToCatalog(const char* text) {
    // This goes through Library rather than assigning the field directly, because that setter can
    // change the stored text and fill other fields.
    Guarded([&] { Library().SetFtpPathFromCgiBinToCatalog(Text(text)); });
}
extern "C" const char* CWGetFtpPathFromCgiBinToCatalog(void) {
    return Library().main.m_strFtpPathFromCgiBinToCatalog.c_str();
}
// Only exactly 1 selects passive: a host value of 2 gives active mode, and the getter then returns
// 0.
extern "C" void CWSetFtpTransferMode(int mode) { Library().main.m_bPassiveFtp = (mode == 1); }
extern "C" int CWGetFtpTransferMode(void) { return Library().main.m_bPassiveFtp ? 1 : 0; }
// A value outside 0..2 leaves the setting as it was.
extern "C" void CWSetFtpTlsMode(int mode) {
    if (mode >= 0 && mode <= 2) Library().main.m_nFtpTlsMode = mode;
}
extern "C" int CWGetFtpTlsMode(void) { return Library().main.m_nFtpTlsMode; }

// The address setters go through Library so that it can fill the addresses derived from them.
extern "C" void CWSetCgiBinUrl(const char* text) {
    Guarded([&] { Library().SetCgiBinUrl(Text(text)); });
}
extern "C" const char* CWGetCgiBinUrl(void) { return Library().main.m_strCgiBinUrl.c_str(); }
// The script id is mirrored into both records, like the other plain values below.
extern "C" void CWSetCgiScriptId(int id) {
    Library().main.m_nCgiScriptId = id;
    Library().secure.m_nCgiScriptId = id;
}
extern "C" int CWGetCgiScriptId(void) { return Library().main.m_nCgiScriptId; }
extern "C" void CWSetWebSiteUrl(const char* text) {
    Guarded([&] { Library().SetWebSiteUrl(Text(text)); });
}
extern "C" const char* CWGetWebSiteUrl(void) { return Library().main.m_strWebSiteUrl.c_str(); }
extern "C" void CWSetCatalogUrl(const char* text) {
    Guarded([&] { Library().SetCatalogUrl(Text(text)); });
}
extern "C" const char* CWGetCatalogUrl(void) { return Library().main.m_strCatalogUrl.c_str(); }
CW_STRING_BOTH(PerlPath, m_strPerlPath)
CW_STRING_BOTH(CgiExtension, m_strCgiExtension)
CW_STRING_ONE(CgiPathFromCgiBinToCatalog, main, m_strCgiPathFromCgiBinToCatalog)
extern "C" void CWSetScriptExecutionDirectoryState(bool state) {
    Library().main.m_bScriptExecutionDirectoryState = state;
    Library().secure.m_bScriptExecutionDirectoryState = state;
}
extern "C" bool CWGetScriptExecutionDirectoryState(void) { return Library().main.m_bScriptExecutionDirectoryState; }

// The bool is stored as 1 or 0 in both records. The getter also tests for non-zero, so any
// non-zero stored value reads back as 1.
extern "C" void CWSetVendorMailFlag(bool flag) {
    Library().main.m_nVendorMailFlag = flag ? 1 : 0;
    Library().secure.m_nVendorMailFlag = flag ? 1 : 0;
}
extern "C" int CWGetVendorMailFlag(void) { return Library().main.m_nVendorMailFlag ? 1 : 0; }
extern "C" void CWSetCustomerMailFlag(bool flag) {
    Library().main.m_nCustomerMailFlag = flag ? 1 : 0;
    Library().secure.m_nCustomerMailFlag = flag ? 1 : 0;
}
extern "C" int CWGetCustomerMailFlag(void) { return Library().main.m_nCustomerMailFlag ? 1 : 0; }
CW_STRING_BOTH(SmtpServerAddress, m_strSmtpServerAddress)
CW_STRING_BOTH(EmailAddress, m_strEmailAddress)

extern "C" void CWSetDataDirectory(const char* text) {
    // Library-wide values are stored on Library itself, outside both records.
    Guarded([&] { Library().dataDirectory = Text(text); });
}
extern "C" void CWSetRegistryLocation(const char* text) {
    Guarded([&] { Library().registryLocation = Text(text); });
}
// The mode is stored as given, with no range check, and CWGetSslMode returns it unchanged.
extern "C" void CWSetSslMode(int mode) { Library().sslMode = mode; }

CW_STRING_ONE(Codebase, main, m_strCodebase)
extern "C" void CWSetMD5InstalledState(int state) {
    Library().main.m_nMD5InstalledState = state;
    Library().secure.m_nMD5InstalledState = state;
}
extern "C" int CWGetMD5InstalledState(void) { return Library().main.m_nMD5InstalledState; }
// There is no setter for this value among these exports.
extern "C" int CWGetNonParsedHeadersState(void) { return Library().main.m_nNonParsedHeadersState; }
extern "C" void CWSetISPFileData(const char* file, int testOnly) {
    Guarded([&] {
        // The same update is applied to both records. A null or empty file name keeps the earlier
        // name, while testOnly is always written: CWSetISPFileData("", 1) keeps the name and sets
        // the test flag to 1.
        for (NetworkSettings* record : {&Library().main, &Library().secure}) {
            if (file && *file) record->m_strIspFileName = file;
            record->m_nIspFileIsTest = testOnly;
        }
    });
}

// The Ssl variants write and read the secure record only.
CW_STRING_ONE(SslFtpServerAddress, secure, m_strFtpServerAddress)
CW_STRING_ONE(SslFtpUserName, secure, m_strFtpUserName)
CW_STRING_ONE(SslFtpPassword, secure, m_strFtpPassword)
CW_STRING_ONE(SslFtpPathToCgiBin, secure, m_strFtpPathToCgiBin)
extern "C" void CWSetSslFtpTransferMode(int mode) { Library().secure.m_bPassiveFtp = (mode == 1); }
extern "C" int CWGetSslFtpTransferMode(void) { return Library().secure.m_bPassiveFtp ? 1 : 0; }
extern "C" void CWSetSslFtpTlsMode(int mode) {
    // Values outside 0..2 are ignored, as in CWSetFtpTlsMode.
    if (mode >= 0 && mode <= 2) Library().secure.m_nFtpTlsMode = mode;
}
extern "C" int CWGetSslFtpTlsMode(void) { return Library().secure.m_nFtpTlsMode; }
extern "C" void CWSetSslCgiBinUrl(const char* text) {
    Guarded([&] { Library().SetSslCgiBinUrl(Text(text)); });
}
extern "C" const char* CWGetSslCgiBinUrl(void) { return Library().secure.m_strCgiBinUrl.c_str(); }
extern "C" void CWSetSslCatalogUrl(const char* text) {
    Guarded([&] { Library().SetSslCatalogUrl(Text(text)); });
}
extern "C" const char* CWGetSslCatalogUrl(void) { return Library().secure.m_strCatalogUrl.c_str(); }
CW_STRING_ONE(SslCgiPathFromCgiBinToCatalog, secure, m_strCgiPathFromCgiBinToCatalog)
CW_STRING_ONE(SslCodebase, secure, m_strCodebase)

extern "C" void CWSetBrochureOnlyState(bool state) { Library().brochureOnly = state; }
extern "C" void CWSetCustomPrompt(const char* text, int promptId) {
    // operator[] inserts a new id or overwrites the text already held for that id.
    Guarded([&] { Library().main.m_mapCustomPrompts[promptId] = Text(text); });
}
CW_STRING_ONE(SmtpUserName, main, m_strSmtpUserName)
CW_STRING_ONE(SmtpPassword, main, m_strSmtpPassword)
// The host passes its own boolean type; only 1 means required.
extern "C" void CWSetSmtpAuthRequired(bool required) { Library().main.m_nSmtpAuthRequired = required ? 1 : 0; }
extern "C" bool CWGetSmtpAuthRequired(void) { return Library().main.m_nSmtpAuthRequired == 1; }

extern "C" const char* CWGetSettingsSummary(void) {
    // The settings and brochure summaries render the main record; the secure summary renders the
    // secure record.
    return Keep(Summaries().settings, &NetworkSettings::FullSummary, Library().main);
}
extern "C" const char* CWGetBrochureSummary(void) {
    return Keep(Summaries().brochure, &NetworkSettings::BrochureSummary, Library().main);
}
extern "C" const char* CWGetSecureServerSummary(void) {
    return Keep(Summaries().secure, &NetworkSettings::SecureServerSummary, Library().secure);
}

extern "C" int CWGetSslMode(void) { return Library().sslMode; }
extern "C" bool CWGetBrochureOnlyState(void) { return Library().brochureOnly; }
extern "C" bool CWGetConfirmEachDefault(void) { return Library().confirmEachDefault; }
extern "C" const char* CWGetDataDirectory(void) { return Library().dataDirectory.c_str(); }
extern "C" const char* CWGetRegistryLocation(void) { return Library().registryLocation.c_str(); }
extern "C" const char* CWGetCustomPrompt(int promptId) {
    const auto& prompts = Library().main.m_mapCustomPrompts;
    // find is used instead of operator[] so that asking for an unknown id never inserts an entry.
    // The "" returned for a missing id is a string literal with static storage.
    auto it = prompts.find(promptId);
    return it == prompts.end() ? "" : it->second.c_str();
}
