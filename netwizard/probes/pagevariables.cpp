// Variables by page and the mail credential encoding.
#include "netwizard/probes/pagevariables.h"

#include "netwizard/api/networksettings.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/probes/scriptupload.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 76;

// Encodes three bytes at a time into four characters; a 5-byte input reserves (5+2)/3*4 = 8
// characters, and its last group of 2 bytes ends in one "=".
std::string Base64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // n is 3 except in the final group, which holds the 1 or 2 leftover bytes; the missing
        // bytes count as zero in v.
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += n > 1 ? kBase64[(v >> 6) & 63] : '=';
        out += n > 2 ? kBase64[v & 63] : '=';
    }
    return out;
}

// Removes CR LF pairs only; a lone CR or LF in the text is kept.
std::string WithoutLineBreaks(std::string text) {
    return str::ReplaceAll(std::move(text), "\r\n", "");
}

}  // namespace

ScriptVariables BasicCgiTestVariables(const std::string& perlPath) {
    ScriptVariables v;
    v.Set("PERLPATH", perlPath);
    return v;
}

ScriptVariables PerlTestVariables(const NetworkSettings& record) {
    ScriptVariables v;
    v.Set("PERLPATH", record.m_strPerlPath);
    v.Set("B2B", record.m_bCustomerAccounts ? "TRUE" : "FALSE");
    // The port comes from the same setting that JudgeOutboundHttp names in its failure text; 80 is
    // the port handed to SplitServerAddress for an address that gives none.
    const ServerAddress target = SplitServerAddress(OutboundHttpTestServer(), 80);
    v.Set("HTTPTESTHOST", target.host);
    v.Set("HTTPTESTPORT", std::to_string(target.port));
    return v;
}

std::string OutboundHttpTestServer() {
    const reg::Hive hive;
    // Blanks around the value are trimmed first, so a value of only spaces falls back to the
    // default just like a missing one.
    const std::string server =
        str::Trim(hive.GetStringOr(reg::Root::LocalMachine, kWizardSettingsKey, "OutboundHttpTestServer", ""));
    return server.empty() ? kDefaultOutboundHttpTestServer : server;
}

ScriptVariables CatalogPathVariables(const NetworkSettings& record) {
    ScriptVariables v;
    v.Set("PERLPATH", record.m_strPerlPath);
    v.Set("CATALOGPATH", record.m_strCgiPathFromCgiBinToCatalog);
    return v;
}

ScriptVariables DirectoryTreeVariables(const NetworkSettings& record) {
    ScriptVariables v;
    v.Set("PERLPATH", record.m_strPerlPath);
    return v;
}

MailModuleNames NewMailModuleNames() {
    return {"KorvaneSMTPAuth_" + RandomNameSuffix(), "DigestPerlMD5_" + RandomNameSuffix()};
}

uint8_t MailScrambleKey() {
    reg::Hive hive;
    const uint32_t key = hive.GetDwordOr(reg::Root::LocalMachine, kWizardSettingsKey, "MailScrambleKey",
                                         kDefaultMailScrambleKey);
    // A stored DWORD above 255, such as 300, does not fit a byte, so the default is used rather
    // than a truncated value.
    return key <= 255 ? static_cast<uint8_t>(key) : kDefaultMailScrambleKey;
}

std::string EncodeMailCredential(const std::string& value, uint8_t key) {
    std::string scrambled = value;
    // Each byte is XORed with key, so applying the same key a second time restores the text.
    for (char& c : scrambled) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    const std::string encoded = Base64(scrambled);
    std::string out;
    // Room for one CR LF per full line: 100 encoded characters give lines of 76 and 24 with CR LF
    // only after the first, so 102 bytes; an encoding of exactly 76 characters still ends with CR
    // LF.
    out.reserve(encoded.size() + encoded.size() / kLineLength * 2);
    for (size_t at = 0; at < encoded.size(); at += kLineLength) {
        const std::string line = encoded.substr(at, kLineLength);
        out += line;
        if (line.size() == kLineLength) out += "\r\n";
    }
    return out;
}

ScriptVariables MailTestVariables(const NetworkSettings& record, const MailModuleNames& modules) {
    // Authentication counts as required only when the flag is exactly 1; any other value sends
    // "$::FALSE" and empty credentials.
    const bool auth = record.m_nSmtpAuthRequired == 1;
    const uint8_t key = MailScrambleKey();
    ScriptVariables v;
    v.Set("PERLPATH", record.m_strPerlPath);
    // Without VendorMailFlag the variable is still set, to an empty string.
    v.Set("EMAILADDRESS", record.m_nVendorMailFlag ? record.m_strEmailAddress : std::string());
    v.Set("SERVERADDRESS", record.m_strSmtpServerAddress);
    v.Set("MSG_TEST_EMAIL", record.CustomPrompt(1916));
    v.Set("MSG_TEST_MSG", record.CustomPrompt(1917));
    v.Set("MSG_EMAIL_ADDRESS", record.CustomPrompt(1918));
    v.Set("MSG_NETWORK_SETTINGS", record.CustomPrompt(1919));
    v.Set("SMTPAUTH", auth ? "$::TRUE" : "$::FALSE");
    v.Set("SMTPSERVER", record.m_strSmtpServerAddress);
    v.Set("KORVANESMTPAUTH", modules.smtpAuth);
    v.Set("DIGESTPERLMD5", modules.digest);
    // Without a login the credentials stay off the server altogether.
    v.Set("SMTPUSERNAME", auth ? WithoutLineBreaks(EncodeMailCredential(record.m_strSmtpUserName, key)) : "");
    v.Set("SMTPPASSWORD", auth ? WithoutLineBreaks(EncodeMailCredential(record.m_strSmtpPassword, key)) : "");
    // SCRAMBLEKEY is set whether or not authentication is on.
    v.Set("SCRAMBLEKEY", std::to_string(key));
    return v;
}

}  // namespace kor::netwizard
