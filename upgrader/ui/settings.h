// Where the review windows keep their layout, list and print settings: DWORD
// values in the registry layer, per user.
#pragma once

#include <cstdint>
#include <string>

namespace kor::upgrader::views {

// "Software\Korvane\KorSiteUpgrader" + "7" + "\Settings".
std::string SettingsKey();
// "Software\Korvane\KorSiteUpgrader" + "7" + "\Column Widths\" + the list's name.
std::string ColumnWidthsKey(const std::string& strList);

// A missing value, another type or an unreadable registry gives the default.
uint32_t ReadSetting(const std::string& strName, uint32_t nDefault);
// A failed write is ignored.
void WriteSetting(const std::string& strName, uint32_t nValue);

// The tool bars' places and visibility of a window, as base64 text in the value
// "BarState" of `strKey` (a key path like SettingsKey()); empty when none.
std::string ReadBarState(const std::string& strKey);
void WriteBarState(const std::string& strKey, const std::string& strState);

}  // namespace kor::upgrader::views
