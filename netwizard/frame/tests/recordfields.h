// Every field of a settings record, for tests that fill, compare and list records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "netwizard/api/networksettings.h"

namespace kor::netwizard::test {

// Each entry names one settings member and sets exactly one of the four member pointers. The
// pointer that is set decides how the member is read, written and compared. The others stay null.
struct RecordField {
    const char* name;
    // A member pointer, not a value: it is applied to whichever record is passed in.
    std::string NetworkSettings::*text = nullptr;
    int NetworkSettings::*number = nullptr;
    bool NetworkSettings::*flag = nullptr;
    uint16_t NetworkSettings::*port = nullptr;
};

// The list is a function-local static, built once on the first call. Its order fixes the numbers
// FillRecord gives and the order in which DifferentFields reports names.
inline const std::vector<RecordField>& RecordFields() {
    using N = NetworkSettings;
    static const std::vector<RecordField> fields = {
        {"HttpProxyMode", nullptr, &N::m_nHttpProxyMode},
        {"HttpProxyServerAddress", &N::m_strHttpProxyServerAddress},
        {"HttpProxyPort", nullptr, nullptr, nullptr, &N::m_nHttpProxyPort},
        {"HttpProxyUserName", &N::m_strHttpProxyUserName},
        {"HttpProxyPassword", &N::m_strHttpProxyPassword},
        {"FtpProxyMode", nullptr, &N::m_nFtpProxyMode},
        {"FtpProxyServerAddress", &N::m_strFtpProxyServerAddress},
        {"FtpProxyPort", nullptr, nullptr, nullptr, &N::m_nFtpProxyPort},
        {"FtpProxyUserName", &N::m_strFtpProxyUserName},
        {"FtpProxyPassword", &N::m_strFtpProxyPassword},
        {"FtpServerAddress", &N::m_strFtpServerAddress},
        {"FtpUserName", &N::m_strFtpUserName},
        {"FtpPassword", &N::m_strFtpPassword},
        {"FtpPathToCgiBin", &N::m_strFtpPathToCgiBin},
        {"FtpPathFromCgiBinToCatalog", &N::m_strFtpPathFromCgiBinToCatalog},
        {"FtpPathFromCgiBinToWebRoot", &N::m_strFtpPathFromCgiBinToWebRoot},
        {"FtpLoginDirectory", &N::m_strFtpLoginDirectory},
        {"FtpAbsolutePathToCgiBin", &N::m_strFtpAbsolutePathToCgiBin},
        {"FtpAbsolutePathToWebRoot", &N::m_strFtpAbsolutePathToWebRoot},
        {"FtpAbsolutePathToCatalog", &N::m_strFtpAbsolutePathToCatalog},
        {"PassiveFtp", nullptr, nullptr, &N::m_bPassiveFtp},
        {"WebSiteUrl", &N::m_strWebSiteUrl},
        {"WebServerSoftware", &N::m_strWebServerSoftware},
        {"CatalogUrl", &N::m_strCatalogUrl},
        {"Codebase", &N::m_strCodebase},
        {"CgiBinUrl", &N::m_strCgiBinUrl},
        {"CgiScriptId", nullptr, &N::m_nCgiScriptId},
        {"PerlPath", &N::m_strPerlPath},
        {"CgiExtension", &N::m_strCgiExtension},
        {"CgiPathFromCgiBinToCatalog", &N::m_strCgiPathFromCgiBinToCatalog},
        {"ScriptExecutionDirectoryState", nullptr, nullptr, &N::m_bScriptExecutionDirectoryState},
        {"VendorMailFlag", nullptr, &N::m_nVendorMailFlag},
        {"CustomerMailFlag", nullptr, &N::m_nCustomerMailFlag},
        {"SmtpServerAddress", &N::m_strSmtpServerAddress},
        {"EmailAddress", &N::m_strEmailAddress},
        {"IspName", &N::m_strIspName},
        {"CustomerAccounts", nullptr, nullptr, &N::m_bCustomerAccounts},
        {"OldMicrosoftFtpServer", nullptr, nullptr, &N::m_bOldMicrosoftFtpServer},
        {"MD5InstalledState", nullptr, &N::m_nMD5InstalledState},
        {"NonParsedHeadersState", nullptr, &N::m_nNonParsedHeadersState},
        {"IspFileName", &N::m_strIspFileName},
        {"IspFileIsTest", nullptr, &N::m_nIspFileIsTest},
        {"SslSeparateCgiBin", nullptr, &N::m_nSslSeparateCgiBin},
        {"SslSeparateFtp", nullptr, &N::m_nSslSeparateFtp},
        {"SslSeparateServer", nullptr, &N::m_nSslSeparateServer},
        {"SmtpAuthRequired", nullptr, &N::m_nSmtpAuthRequired},
        {"SmtpUserName", &N::m_strSmtpUserName},
        {"SmtpPassword", &N::m_strSmtpPassword},
        {"ServerOsKind", nullptr, &N::m_nServerOsKind},
    };
    return fields;
}

// The field's value as text.
inline std::string FieldValue(const NetworkSettings& record, const RecordField& f) {
    // The kinds are tried in the order text, number, flag, port. An entry with no text, number or
    // flag pointer is read as a port.
    if (f.text) return record.*f.text;
    if (f.number) return std::to_string(record.*f.number);
    // Flags compare as the words "true" and "false", so two records differ here only if the bools
    // differ.
    if (f.flag) return record.*f.flag ? "true" : "false";
    return std::to_string(record.*f.port);
}

// Gives every field a value that differs from its default and from the other
// records filled with another seed.
inline void FillRecord(NetworkSettings& record, int seed) {
    // n starts at seed*100 and rises by one before each field, whatever its kind. With seed 1 the
    // first field (HttpProxyMode) gets 1000+101 = 1101, and the third (HttpProxyPort) gets port
    // 2000+103 = 2103. Seed 2 starts from 201. Numbers and ports therefore stay apart between
    // seeds while the list has fewer than 100 entries.
    int n = seed * 100;
    for (const RecordField& f : RecordFields()) {
        ++n;
        // Text becomes "<name>-<seed>", for example "WebSiteUrl-2", which is unique per field and
        // per seed.
        if (f.text) record.*f.text = std::string(f.name) + "-" + std::to_string(seed);
        if (f.number) record.*f.number = 1000 + n;
        // A flag can only be flipped, so it becomes the opposite of a default-built record's
        // value. Every seed gives the same flag values.
        if (f.flag) record.*f.flag = !(NetworkSettings().*f.flag);
        if (f.port) record.*f.port = static_cast<uint16_t>(2000 + n);
    }
}

// The names of the fields whose values differ.
inline std::vector<std::string> DifferentFields(const NetworkSettings& a, const NetworkSettings& b) {
    // Fields are compared through their text form, and names are listed in RecordFields order. An
    // empty result means every listed field matches.
    std::vector<std::string> names;
    for (const RecordField& f : RecordFields())
        if (FieldValue(a, f) != FieldValue(b, f)) names.push_back(f.name);
    return names;
}

}  // namespace kor::netwizard::test
