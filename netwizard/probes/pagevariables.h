// The values each page fills into its test scripts, and the scrambling of the mail
// credentials that the mail test's login module undoes.
#pragma once

#include <cstdint>
#include <string>

#include "netwizard/probes/scriptvariables.h"

namespace kor::netwizard {

class NetworkSettings;

// The CGI-BIN address page's basic test: PERLPATH = the page's test Perl path.
ScriptVariables BasicCgiTestVariables(const std::string& perlPath);
// The Perl page's scripts: PERLPATH, B2B ("TRUE" with customer accounts, else "FALSE"),
// and the outbound HTTP test's target HTTPTESTHOST and HTTPTESTPORT
// (OutboundHttpTestServer, port 80 unless it names one).
ScriptVariables PerlTestVariables(const NetworkSettings& record);

// The web server that the outbound HTTP test script asks for "/": HKLM
// "SOFTWARE\Korvane\Storlane\NetSetupWizard" value OutboundHttpTestServer ("host"
// or "host:port"); kDefaultOutboundHttpTestServer when it is missing or empty.
inline constexpr const char* kDefaultOutboundHttpTestServer = "example.com";
std::string OutboundHttpTestServer();
// The catalog path scripts: PERLPATH and CATALOGPATH (CgiPathFromCgiBinToCatalog).
ScriptVariables CatalogPathVariables(const NetworkSettings& record);
// The directory tree's script: PERLPATH.
ScriptVariables DirectoryTreeVariables(const NetworkSettings& record);

// The names under which one mail test uploads its two modules (without ".pm"):
// "KorvaneSMTPAuth" and "DigestPerlMD5" with "_" and a random suffix, so that
// modules of the same names that the published shop uses are never touched.
struct MailModuleNames {
    std::string smtpAuth;
    std::string digest;
    std::string smtpAuthFile() const { return smtpAuth + ".pm"; }
    std::string digestFile() const { return digest + ".pm"; }
};
MailModuleNames NewMailModuleNames();

// The mail page's variables for the script and both modules: PERLPATH,
// EMAILADDRESS (only with VendorMailFlag), SERVERADDRESS, the four message prompts
// (custom prompts 1916 to 1919), SMTPAUTH ("$::TRUE"/"$::FALSE"), SMTPSERVER,
// KORVANESMTPAUTH and DIGESTPERLMD5 (the modules' names), SMTPUSERNAME and
// SMTPPASSWORD (scrambled; empty when SmtpAuthRequired is off) and SCRAMBLEKEY
// (the scramble key in decimal, for the login module). The scrambled values are
// passed without their line breaks: a script variable is one line.
ScriptVariables MailTestVariables(const NetworkSettings& record, const MailModuleNames& modules);

// The scramble key: HKLM "SOFTWARE\Korvane\Storlane\NetSetupWizard" value
// MailScrambleKey (a DWORD 0..255); kDefaultMailScrambleKey when it is missing or
// out of range.
inline constexpr uint8_t kDefaultMailScrambleKey = 0x5A;
inline constexpr const char* kWizardSettingsKey = "SOFTWARE\\Korvane\\Storlane\\NetSetupWizard";
uint8_t MailScrambleKey();

// Each byte of value exclusive-or'ed with key, then Base64 (standard alphabet, "="
// padding) with CR LF after every complete 76-character line.
std::string EncodeMailCredential(const std::string& value, uint8_t key);

}  // namespace kor::netwizard
