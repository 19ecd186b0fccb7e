// The record's FTP over TLS choices and the certificates the user trusts.
#include "netwizard/net/ftptls.h"

#include <cstdlib>

#include "netwizard/api/networksettings.h"
#include "platform/inet/tls.h"
#include "platform/registry.h"

namespace kor::netwizard {

namespace {
// Read under the local machine root, unlike the per-user trusted-certificate key.
constexpr const char* kWizardKey = "SOFTWARE\\Korvane\\Storlane\\NetSetupWizard";
}  // namespace

// The registry value wins; the environment variable is read only when that value is missing or
// empty, and "" means neither names a file.
std::string TlsCaFile() {
    std::string file = reg::Hive().GetStringOr(reg::Root::LocalMachine, kWizardKey, kTlsCaFileValue, std::string());
    if (!file.empty()) return file;
    const char* env = std::getenv("KOR_CA_FILE");
    return env ? std::string(env) : std::string();
}

std::string TrustedFtpCertificate(const std::string& hostPort) {
    return reg::Hive().GetStringOr(reg::Root::CurrentUser, kTrustedFtpCertificatesKey, hostPort, std::string());
}

Status TrustFtpCertificate(const std::string& hostPort, const std::string& fingerprint) {
    // Stored in normalized form; an empty normal form means the text is no SHA-256 fingerprint,
    // and nothing is written.
    const std::string normal = inet::NormalizeFingerprint(fingerprint);
    if (normal.empty()) return Error{"'" + fingerprint + "' is not a SHA-256 certificate fingerprint"};
    return reg::Hive().SetString(reg::Root::CurrentUser, kTrustedFtpCertificatesKey, hostPort, normal);
}

inet::FtpTlsOptions FtpTlsOptionsFor(const NetworkSettings& record) {
    inet::FtpTlsOptions o;
    // Any value other than plain or required, out-of-range ones included, falls to WhenOffered.
    switch (record.m_nFtpTlsMode) {
    case kFtpTlsPlain: o.mode = inet::FtpTlsMode::Plain; break;
    case kFtpTlsRequired: o.mode = inet::FtpTlsMode::Required; break;
    default: o.mode = inet::FtpTlsMode::WhenOffered; break;
    }
    // Plain mode needs no CA file and no trust lookup.
    if (o.mode == inet::FtpTlsMode::Plain) return o;
    o.caFile = TlsCaFile();
    // Reads the registry on each call, so a certificate trusted after these options are built is
    // still found.
    o.trustedFingerprint = [](const std::string& hostPort) { return TrustedFtpCertificate(hostPort); };
    return o;
}

}  // namespace kor::netwizard
