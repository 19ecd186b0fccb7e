// The host's registry entries the upgrader reads.
#include "upgrader/job/hostregistry.h"

#include "platform/registry.h"
#include "platform/strings.h"

namespace kor::upgrader {

namespace {

// The uninstall entry for the host's major version, read under HKEY_LOCAL_MACHINE by both version
// readers.
std::string UninstallKey() {
    return str::Format("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvane Storlane v%d",
                       kHostMajorVersion);
}

}  // namespace

std::string ReadRegistryString(const std::string& strKey, const std::string& strValue,
                               const std::string& strDefault) {
    const reg::Hive hive;
    auto value = hive.GetString(reg::Root::LocalMachine, strKey, strValue);
    // A failed read, a missing value and an empty string all give the default, so callers cannot
    // tell them apart.
    if (!value.ok() || !value->has_value() || (*value)->empty()) return strDefault;
    return **value;
}

std::string GetHostVersion() { return ReadRegistryString(UninstallKey(), "DisplayVersion", ""); }

// Unlike GetHostVersion, a registry that cannot be read is returned as an error, while a missing
// value still gives "".
Result<std::string> ReadHostVersion() {
    const reg::Hive hive;
    auto value = hive.GetString(reg::Root::LocalMachine, UninstallKey(), "DisplayVersion");
    if (!value) return value.error();
    return value->value_or("");
}

// The site name is inserted unchanged as the last part of the key path.
std::string SiteRegistryKey(const std::string& strSite) {
    return str::Format("Software\\Korvane\\Storlane%d\\Sites\\%s", kHostMajorVersion, strSite.c_str());
}

std::string GetOriginalVersion(const std::string& strSite) {
    return ReadRegistryString(SiteRegistryKey(strSite), "OriginalVersion", "");
}

}  // namespace kor::upgrader
