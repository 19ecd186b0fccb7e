// Explicit FTP over TLS as a settings record asks for it: the record's mode, the CA file
// and the one certificate fingerprint the user trusts for a server.
//
// Settings (registry, HKEY_CURRENT_USER): key kTrustedFtpCertificatesKey holds one
// REG_SZ value per server, named "host:port" as the wizard connects to it, whose data
// is the SHA-256 fingerprint of the certificate the user accepted although it does not
// verify. HKEY_LOCAL_MACHINE kWizardKey value "TlsCaFile" names a PEM file of trusted
// CA certificates (besides the system's); when it is empty, KOR_CA_FILE does.
#pragma once

#include <string>

#include "platform/inet/inet.h"
#include "platform/result.h"

namespace kor::netwizard {

class NetworkSettings;

inline constexpr const char* kTrustedFtpCertificatesKey =
    "Software\\Korvane\\Storlane\\NetSetupWizard\\TrustedFtpCertificates";
inline constexpr const char* kTlsCaFileValue = "TlsCaFile";

// The session options for the record's FTP account (mode 0, 1 or 2; other values read as 1).
inet::FtpTlsOptions FtpTlsOptionsFor(const NetworkSettings& record);

// The CA file in force ("" none).
std::string TlsCaFile();

// The fingerprint trusted for "host:port" ("" none).
std::string TrustedFtpCertificate(const std::string& hostPort);
// Trusts this one fingerprint for the server (replacing any other for it). Fails for a
// text that is not a SHA-256 fingerprint, or when the registry cannot be written.
Status TrustFtpCertificate(const std::string& hostPort, const std::string& fingerprint);


}  // namespace kor::netwizard
