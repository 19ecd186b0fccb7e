// What the upgrader reads of the installed host in the registry: its version, and
// the version a site was created with.
#pragma once

#include <string>

#include "platform/result.h"

namespace kor::upgrader {

// The host's major version, whose uninstall entry and site keys the upgrader reads.
inline constexpr int kHostMajorVersion = 7;

// A text value under HKEY_LOCAL_MACHINE; strDefault when the key or value is
// missing, is not a string, cannot be read (damaged hive) or is empty.
std::string ReadRegistryString(const std::string& strKey, const std::string& strValue,
                               const std::string& strDefault);

// The installed host's version ("DisplayVersion" of its uninstall entry); "".
std::string GetHostVersion();
// The same, but a registry that cannot be read (a damaged hive) is an Error naming
// the file and line rather than "".
Result<std::string> ReadHostVersion();
// The host version the site was created with ("OriginalVersion" of its site key); "".
std::string GetOriginalVersion(const std::string& strSite);
// The site's key under HKEY_LOCAL_MACHINE ("Software\Korvane\Storlane7\Sites\<site>").
std::string SiteRegistryKey(const std::string& strSite);

}  // namespace kor::upgrader
