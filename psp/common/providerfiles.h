// Provider files: installing the provider's scripts and pages into the site from
// their sources, with the byte-sum line, the OCCUpgrade fallback and a backup that
// is always put back on failure.
#pragma once

#include <string>
#include <string_view>

#include "psp/common/providerrecords.h"

namespace kor::psp {

// The filtered copy: zero bytes and carriage returns dropped; unless `targetName`
// contains ".htm" (or `withSum` is false), the first line is "<sum>;\n", the sum of
// the kept bytes as unsigned 32-bit.
std::string FilteredCopy(std::string_view source, std::string_view targetName, bool withSum = true);

struct ProviderFilesContext {
    std::string siteDir;       // as the host passes it
    std::string subDirectory;  // [SiteSubDirectory]
    std::string caption;       // message box caption of the module
    std::string missingText;   // the module's missing-files message, "%s" for the list
};

// Installs every entry (target <- source). Returns 0 when all are installed, -1 when
// any failed; the failed source names are then shown in the missing-files message.
// A target whose new bytes equal its old ones is left untouched (it keeps its dates).
int InstallProviderFiles(const ProviderFilesMap& files, const ProviderFilesContext& ctx);

// True when every source exists in the site; otherwise shows the missing-files
// message with the missing names and returns false.
bool CheckProviderFilesPresent(const ProviderFilesMap& files, const ProviderFilesContext& ctx);

// The platform's standard box for a file that cannot be opened, read or written.
void ShowFileError(const std::string& path, int errnoValue, const std::string& caption);

}  // namespace kor::psp
