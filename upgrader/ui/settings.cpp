// The review windows' settings in the registry layer.
#include "upgrader/ui/settings.h"

#include "platform/registry.h"

namespace kor::upgrader::views {

namespace {
constexpr const char* kProductKey = "Software\\Korvane\\KorSiteUpgrader";
constexpr const char* kVersion = "7";
}  // namespace

// All settings sit in one key under the current user's hive.
std::string SettingsKey() { return std::string(kProductKey) + kVersion + "\\Settings"; }

// Each list gets its own subkey, named after the list.
std::string ColumnWidthsKey(const std::string& strList) {
    return std::string(kProductKey) + kVersion + "\\Column Widths\\" + strList;
}

uint32_t ReadSetting(const std::string& strName, uint32_t nDefault) {
    // Errors and missing values both come back as nDefault, so callers must range-check.
    return reg::Hive().GetDwordOr(reg::Root::CurrentUser, SettingsKey(), strName, nDefault);
}

void WriteSetting(const std::string& strName, uint32_t nValue) {
    (void)reg::Hive().SetDword(reg::Root::CurrentUser, SettingsKey(), strName, nValue);
}

std::string ReadBarState(const std::string& strKey) {
    // An empty string means no saved layout.
    return reg::Hive().GetStringOr(reg::Root::CurrentUser, strKey, "BarState", std::string());
}

void WriteBarState(const std::string& strKey, const std::string& strState) {
    (void)reg::Hive().SetString(reg::Root::CurrentUser, strKey, "BarState", strState);
}

}  // namespace kor::upgrader::views
