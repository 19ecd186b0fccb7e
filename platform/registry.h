// The registry stand-in: HKLM/HKCU keys with REG_SZ and REG_DWORD values kept in a
// text hive on disk, shared by the host and every deliverable.
//
// Every write is one locked read-modify-write of the hive file, replaced atomically
// (temporary file + rename), so two processes writing at once lose nothing.
// Key and value names compare case-insensitively, as on the original platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace kor::reg {

// ClassesRoot is a view of LocalMachine\SOFTWARE\Classes, as on the original platform.
enum class Root { LocalMachine, CurrentUser, ClassesRoot };

enum class ValueType { String, Dword };

struct Value {
    std::string name;   // "" is the key's default value
    ValueType type = ValueType::String;
    std::string text;   // for String
    uint32_t dword = 0; // for Dword
};

// The hive file in use: $KOR_REGISTRY, else $XDG_DATA_HOME/korvane/registry.reg
// (XDG_DATA_HOME defaulting to ~/.local/share).
std::string DefaultHivePath();

// Parses "HKLM\SOFTWARE\X", "HKEY_LOCAL_MACHINE\SOFTWARE\X", "HKCU\...", "HKCR\..."
// into a root and the sub key (without the root, backslash separated).
Result<std::pair<Root, std::string>> ParseKeyPath(std::string_view full);
std::string RootName(Root root);  // "HKEY_LOCAL_MACHINE", ...

// One hive file. Cheap to construct; every call reads or updates the file.
// A damaged hive file gives an Error naming the file and the line, never an empty hive.
class Hive {
public:
    explicit Hive(std::string path = DefaultHivePath());
    const std::string& path() const { return m_path; }

    // Reads. A missing key or value, or a value of another type, gives nullopt.
    Result<std::optional<std::string>> GetString(Root root, std::string_view key, std::string_view name) const;
    Result<std::optional<uint32_t>> GetDword(Root root, std::string_view key, std::string_view name) const;
    Result<std::optional<Value>> GetValue(Root root, std::string_view key, std::string_view name) const;
    Result<bool> KeyExists(Root root, std::string_view key) const;
    Result<std::vector<Value>> EnumValues(Root root, std::string_view key) const;
    Result<std::vector<std::string>> EnumSubKeys(Root root, std::string_view key) const;

    // Convenience for settings: any failure or a missing value gives the fallback.
    std::string GetStringOr(Root root, std::string_view key, std::string_view name, std::string fallback) const;
    uint32_t GetDwordOr(Root root, std::string_view key, std::string_view name, uint32_t fallback) const;

    // Writes create the key and its parents as needed.
    Status CreateKey(Root root, std::string_view key);
    Status SetString(Root root, std::string_view key, std::string_view name, std::string_view data);
    Status SetDword(Root root, std::string_view key, std::string_view name, uint32_t data);
    Status DeleteValue(Root root, std::string_view key, std::string_view name);  // missing: ok
    Status DeleteKey(Root root, std::string_view key);  // with its sub keys; missing: ok

private:
    std::string m_path;
};

}  // namespace kor::reg
