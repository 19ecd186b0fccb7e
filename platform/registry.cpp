// The registry stand-in: a hive in the plain-text registry export format, read whole
// on every call and rewritten whole, under an exclusive lock, on every change.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Korvane]
//   "Name"="text with \\ and \" escaped"
//   @="the default value"
//   "Count"=dword:0000002a
//
// Inside quotes \\, \", \n and \r are escapes; everything else is kept as bytes.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace kor::reg {
namespace {

// The first line that is not blank or a ';' comment must be this text or "REGEDIT4"; Serialize
// always writes this one.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00";

struct KeyData {
    std::string path;  // full path as first written, root first
    std::vector<Value> values;
};

// Keys by their lower-cased full path, so lookups ignore case and output is sorted.
using HiveData = std::map<std::string, KeyData>;

// Empty segments are dropped, so "\Software\\Korvane\" and "Software\Korvane" name the same key.
// ClassesRoot is stored under HKEY_LOCAL_MACHINE\SOFTWARE\Classes, so HKCR\.txt and
// HKLM\SOFTWARE\Classes\.txt are one key. A key made only of separators gives the bare root name.
std::string FullPath(Root root, std::string_view key) {
    std::string sub;
    for (const std::string& seg : str::Split(key, '\\'))
        if (!seg.empty()) sub += (sub.empty() ? "" : "\\") + seg;
    std::string full = root == Root::ClassesRoot ? "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes" : RootName(root);
    if (!sub.empty()) full += "\\" + sub;
    return full;
}

// Escapes exactly the four characters that Unquote reads back, so any bytes survive a write and a
// read unchanged.
std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted string starting at line[pos] == '"'; leaves pos after the closing quote.
bool Unquote(std::string_view line, size_t& pos, std::string& out) {
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size()) return false;
        switch (line[pos]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
        }
    }
    // The line ended before a closing quote.
    return false;
}

// Accepts 1 to 8 hex digits in either case and no "0x" prefix, so the value always fits in 32
// bits: "2a" and "0000002a" both give 42, while "" or nine digits are rejected.
bool ParseDword(std::string_view text, uint32_t& out) {
    if (text.empty() || text.size() > 8) return false;
    out = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        out = out * 16 + static_cast<uint32_t>(d);
    }
    return true;
}

// Names match case-insensitively, and a replacement keeps the stored spelling, so setting "count"
// after "Count" updates "Count" instead of adding a second value; new names are appended, which
// keeps file order.
void PutValue(KeyData& key, Value v) {
    for (Value& existing : key.values) {
        if (str::EqualsNoCase(existing.name, v.name)) {
            v.name = existing.name;
            existing = std::move(v);
            return;
        }
    }
    key.values.push_back(std::move(v));
}

// One value line ("name"=... or @=...); returns why it is not one, or "".
std::string ParseValueLine(std::string_view line, Value& v) {
    size_t pos = 0;
    // "@" is the key's default value, stored with an empty name.
    if (line[0] == '@') {
        v.name.clear();
        pos = 1;
    } else if (!Unquote(line, pos, v.name)) {
        return "unterminated or badly escaped value name";
    }
    if (pos >= line.size() || line[pos] != '=') return "'=' expected after the value name";
    ++pos;
    // A quote after '=' means string data; anything else must be "dword:" followed by hex digits,
    // with surrounding spaces trimmed.
    if (pos < line.size() && line[pos] == '"') {
        v.type = ValueType::String;
        if (!Unquote(line, pos, v.text)) return "unterminated or badly escaped string";
        // Only whitespace may follow the closing quote.
        if (!str::Trim(line.substr(pos)).empty()) return "text after the closing quote";
        return {};
    }
    const std::string rest = str::Trim(line.substr(pos));
    if (str::StartsWithNoCase(rest, "dword:")) {
        v.type = ValueType::Dword;
        if (!ParseDword(rest.substr(6), v.dword)) return "bad dword value '" + rest + "'";
        return {};
    }
    return "unsupported value data '" + rest + "'";
}

Result<HiveData> Parse(const std::string& text, const std::string& path) {
    HiveData hive;
    std::vector<std::string> lines = str::Split(text, '\n');
    // Strips a UTF-8 byte order mark, and only from the start of the first line.
    if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
    auto damaged = [&](size_t lineNo, const std::string& why) {
        return Error{"registry hive '" + path + "' is damaged at line " + std::to_string(lineNo) + ": " + why,
                     EINVAL};
    };
    bool sawHeader = false;
    KeyData* current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // Drops the CR of CRLF line ends, so files saved with Windows line ends parse the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and lines starting with ';' are skipped, even before the header.
        if (str::Trim(line).empty() || line[0] == ';') continue;
        if (!sawHeader) {
            if (str::TrimRight(line) != kHeader && str::TrimRight(line) != "REGEDIT4")
                return damaged(i + 1, "not a registry hive (header line missing)");
            sawHeader = true;
            continue;
        }
        if (line[0] == '[') {
            const std::string trimmed = str::TrimRight(line);
            if (trimmed.size() < 3 || trimmed.back() != ']') return damaged(i + 1, "unterminated key name");
            // The bracketed text goes through ParseKeyPath and FullPath, so "[HKCR\x]" is stored
            // as HKEY_LOCAL_MACHINE\SOFTWARE\Classes\x.
            auto parsed = ParseKeyPath(std::string_view(trimmed).substr(1, trimmed.size() - 2));
            if (!parsed) return damaged(i + 1, parsed.error().message);
            const std::string full = FullPath(parsed->first, parsed->second);
            // Blocks whose paths differ only in case merge into one entry, and the spelling seen
            // first is the one kept.
            current = &hive[str::ToLower(full)];
            if (current->path.empty()) current->path = full;
            continue;
        }
        if (line[0] != '"' && line[0] != '@') return damaged(i + 1, "key or value expected");
        if (!current) return damaged(i + 1, "value outside any key");
        Value v;
        const std::string why = ParseValueLine(line, v);
        if (!why.empty()) return damaged(i + 1, why);
        // A value named twice in a block keeps the later data, through PutValue.
        PutValue(*current, std::move(v));
    }
    return hive;
}

// Keys come out in order of their lower-cased path, so a parent is written before its children;
// every key gets its bracket line even with no values, so empty keys survive, and dwords are
// written as eight lower-case hex digits.
std::string Serialize(const HiveData& hive) {
    std::string out = std::string(kHeader) + "\n\n";
    for (const auto& [lower, key] : hive) {
        out += "[" + key.path + "]\n";
        for (const Value& v : key.values) {
            out += v.name.empty() ? std::string("@") : Quote(v.name);
            out += '=';
            out += v.type == ValueType::String ? Quote(v.text) : str::Format("dword:%08x", v.dword);
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

// The hive as stored; a missing file is an empty hive.
Result<HiveData> Load(const std::string& path, std::string* raw = nullptr) {
    auto text = fs::ReadFile(path);
    if (!text) {
        // Only a missing file counts as an empty hive; any other read error is returned, and `raw`
        // is then not set.
        if (text.error().code == ENOENT) return HiveData{};
        return Error{"cannot read registry hive: " + text.error().message, text.error().code};
    }
    if (raw) *raw = *text;
    return Parse(*text, path);
}

// Creates the key and every missing parent, each named after its parent's stored spelling.
// A root key gets a block of its own only when it is the key asked for.
KeyData& EnsureKey(HiveData& hive, const std::string& full) {
    const std::vector<std::string> segs = str::Split(full, '\\');
    std::string lower = str::ToLower(segs[0]), display = segs[0];
    // The root name gets an entry of its own only when `full` is just that root; otherwise `it`
    // starts at end() and the loop below always assigns it before it is used.
    auto it = segs.size() == 1 ? hive.try_emplace(lower).first : hive.end();
    for (size_t i = 1; i < segs.size(); ++i) {
        lower += "\\" + str::ToLower(segs[i]);
        display += "\\" + segs[i];
        it = hive.try_emplace(lower).first;
        if (it->second.path.empty()) it->second.path = display;
        // From here on the stored spelling of each existing parent replaces the caller's, e.g.
        // stored "SOFTWARE" plus a request for "software\X" gives the path "...\SOFTWARE\X".
        display = it->second.path;
    }
    if (it->second.path.empty()) it->second.path = display;
    return it->second;
}

const KeyData* FindKey(const HiveData& hive, Root root, std::string_view key) {
    auto it = hive.find(str::ToLower(FullPath(root, key)));
    return it == hive.end() ? nullptr : &it->second;
}

// Holds an exclusive lock on "<hive>.lock" (the hive itself is replaced by rename,
// so it cannot carry the lock).
class HiveLock {
public:
    explicit HiveLock(const std::string& hivePath) {
        const std::string lockPath = hivePath + ".lock";
        // The lock file is created with mode 0666, filtered by the umask, and is never removed;
        // errors are kept in m_error instead of being thrown, so callers must check error().
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_error = "cannot open the registry lock '" + lockPath + "': " + std::strerror(errno);
            return;
        }
        // flock blocks until every other holder has released the lock; a wait broken by a signal
        // is retried.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            m_error = "cannot lock the registry '" + lockPath + "': " + std::strerror(errno);
            return;
        }
    }
    ~HiveLock() {
        if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
    }
    const std::string& error() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_error;
};

// One locked read-modify-write; the file is rewritten only when its text changes.
Status Mutate(const std::string& path, const std::function<Status(HiveData&)>& change) {
    // The directory is made before locking because the lock file sits beside the hive.
    const std::string dir = path::Parent(path);
    if (!dir.empty()) {
        if (Status made = fs::MakeDirs(dir); !made) return made;
    }
    // The lock is held from before the read until after the write, so two processes cannot both
    // read the same state and lose one of their changes.
    HiveLock lock(path);
    if (!lock.error().empty()) return Error{lock.error(), EIO};
    std::string before;
    auto hive = Load(path, &before);
    if (!hive) return hive.error();
    // A failing change returns before anything is written.
    if (Status s = change(*hive); !s) return s;
    const std::string after = Serialize(*hive);
    // Comparing against the text as read skips the write when nothing changed, but a hand-written
    // file in another layout is rewritten in canonical form on its first change.
    if (after == before) return {};
    return fs::WriteFileAtomic(path, after);
}

// Key and value names must not contain line breaks; string data is not checked here because Quote
// escapes it.
Status CheckName(std::string_view name, const char* what) {
    if (name.find_first_of("\n\r") != std::string_view::npos)
        return Error{std::string("registry ") + what + " names cannot hold line breaks", EINVAL};
    return {};
}

}  // namespace

// Looks in this order: KOR_REGISTRY, then $XDG_DATA_HOME/korvane/registry.reg, then
// $HOME/.local/share/korvane/registry.reg, then the same under /tmp; empty variables count as
// unset.
std::string DefaultHivePath() {
    if (const char* env = std::getenv("KOR_REGISTRY"); env && *env) return env;
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) data = xdg;
    else data = path::Join(std::getenv("HOME") ? std::getenv("HOME") : "/tmp", ".local/share");
    return path::Join(data, "korvane/registry.reg");
}

// The text before the first backslash is matched case-insensitively against the short and long
// root names, and trailing backslashes are dropped: "hkcu\Software\" gives (CurrentUser,
// "Software"), and "HKLM" alone gives an empty subkey.
Result<std::pair<Root, std::string>> ParseKeyPath(std::string_view full) {
    const size_t slash = full.find('\\');
    const std::string rootText(full.substr(0, slash));
    std::string sub = slash == std::string_view::npos ? std::string() : std::string(full.substr(slash + 1));
    while (!sub.empty() && sub.back() == '\\') sub.pop_back();
    static const std::pair<const char*, Root> kRoots[] = {
        {"HKLM", Root::LocalMachine}, {"HKEY_LOCAL_MACHINE", Root::LocalMachine},
        {"HKCU", Root::CurrentUser},  {"HKEY_CURRENT_USER", Root::CurrentUser},
        {"HKCR", Root::ClassesRoot},  {"HKEY_CLASSES_ROOT", Root::ClassesRoot},
    };
    for (const auto& [name, root] : kRoots)
        if (str::EqualsNoCase(rootText, name)) return std::make_pair(root, sub);
    return Error{"unknown registry root '" + rootText + "' (expected HKLM, HKCU or HKCR)", EINVAL};
}

std::string RootName(Root root) {
    switch (root) {
        case Root::LocalMachine: return "HKEY_LOCAL_MACHINE";
        case Root::CurrentUser: return "HKEY_CURRENT_USER";
        case Root::ClassesRoot: return "HKEY_CLASSES_ROOT";
    }
    return "HKEY_LOCAL_MACHINE";
}

Hive::Hive(std::string path) : m_path(std::move(path)) {}

Result<std::optional<Value>> Hive::GetValue(Root root, std::string_view key, std::string_view name) const {
    // Each read loads the whole file again without taking the lock, so changes made by other
    // processes are seen.
    auto hive = Load(m_path);
    if (!hive) return hive.error();
    const KeyData* k = FindKey(*hive, root, key);
    if (!k) return std::optional<Value>();
    for (const Value& v : k->values)
        if (str::EqualsNoCase(v.name, name)) return std::optional<Value>(v);
    return std::optional<Value>();
}

Result<std::optional<std::string>> Hive::GetString(Root root, std::string_view key, std::string_view name) const {
    auto v = GetValue(root, key, name);
    if (!v) return v.error();
    // A value of the other type counts as absent, just as a missing value does.
    if (!*v || (*v)->type != ValueType::String) return std::optional<std::string>();
    return std::optional<std::string>((*v)->text);
}

Result<std::optional<uint32_t>> Hive::GetDword(Root root, std::string_view key, std::string_view name) const {
    auto v = GetValue(root, key, name);
    if (!v) return v.error();
    if (!*v || (*v)->type != ValueType::Dword) return std::optional<uint32_t>();
    return std::optional<uint32_t>((*v)->dword);
}

Result<bool> Hive::KeyExists(Root root, std::string_view key) const {
    auto hive = Load(m_path);
    if (!hive) return hive.error();
    // A root key always exists, even when the file has no block for it.
    if (FullPath(root, key) == RootName(root)) return true;
    return FindKey(*hive, root, key) != nullptr;
}

Result<std::vector<Value>> Hive::EnumValues(Root root, std::string_view key) const {
    auto hive = Load(m_path);
    if (!hive) return hive.error();
    const KeyData* k = FindKey(*hive, root, key);
    return k ? k->values : std::vector<Value>();
}

Result<std::vector<std::string>> Hive::EnumSubKeys(Root root, std::string_view key) const {
    auto hive = Load(m_path);
    if (!hive) return hive.error();
    // The trailing backslash keeps "...\Foo" from matching "...\Foobar".
    const std::string prefix = str::ToLower(FullPath(root, key)) + "\\";
    std::vector<std::string> names;
    for (const auto& [lower, data] : *hive) {
        if (lower.rfind(prefix, 0) != 0) continue;
        // The child's name as stored; deeper keys name their first segment below us.
        const std::string child = data.path.substr(prefix.size(), data.path.find('\\', prefix.size()) - prefix.size());
        // Repeats are dropped only against the previous name, relying on the map's sorted order to
        // place a child next to its descendants.
        if (names.empty() || !str::EqualsNoCase(names.back(), child)) names.push_back(child);
    }
    return names;
}

std::string Hive::GetStringOr(Root root, std::string_view key, std::string_view name, std::string fallback) const {
    auto v = GetString(root, key, name);
    // A read error, a missing value and a value of the wrong type all give `fallback`.
    return (v && *v) ? **v : fallback;
}

uint32_t Hive::GetDwordOr(Root root, std::string_view key, std::string_view name, uint32_t fallback) const {
    auto v = GetDword(root, key, name);
    return (v && *v) ? **v : fallback;
}

Status Hive::CreateKey(Root root, std::string_view key) {
    if (Status s = CheckName(key, "key"); !s) return s;
    const std::string full = FullPath(root, key);
    return Mutate(m_path, [&](HiveData& hive) {
        EnsureKey(hive, full);
        return Status();
    });
}

Status Hive::SetString(Root root, std::string_view key, std::string_view name, std::string_view data) {
    if (Status s = CheckName(key, "key"); !s) return s;
    if (Status s = CheckName(name, "value"); !s) return s;
    const std::string full = FullPath(root, key);
    return Mutate(m_path, [&](HiveData& hive) {
        // Setting a name that holds a dword replaces the whole value, so its type changes to
        // String.
        PutValue(EnsureKey(hive, full), Value{std::string(name), ValueType::String, std::string(data), 0});
        return Status();
    });
}

Status Hive::SetDword(Root root, std::string_view key, std::string_view name, uint32_t data) {
    if (Status s = CheckName(key, "key"); !s) return s;
    if (Status s = CheckName(name, "value"); !s) return s;
    const std::string full = FullPath(root, key);
    return Mutate(m_path, [&](HiveData& hive) {
        PutValue(EnsureKey(hive, full), Value{std::string(name), ValueType::Dword, {}, data});
        return Status();
    });
}

// A missing key or value counts as success, and then nothing is written because the text is
// unchanged.
Status Hive::DeleteValue(Root root, std::string_view key, std::string_view name) {
    const std::string lower = str::ToLower(FullPath(root, key));
    return Mutate(m_path, [&](HiveData& hive) {
        auto it = hive.find(lower);
        if (it == hive.end()) return Status();
        auto& values = it->second.values;
        for (auto v = values.begin(); v != values.end(); ++v) {
            if (str::EqualsNoCase(v->name, name)) {
                values.erase(v);
                break;
            }
        }
        return Status();
    });
}

Status Hive::DeleteKey(Root root, std::string_view key) {
    const std::string full = FullPath(root, key);
    // Deleting a root is refused; the key's parents are left in place.
    if (full == RootName(root)) return Error{"cannot delete the root key " + full, EINVAL};
    const std::string lower = str::ToLower(full);
    return Mutate(m_path, [&](HiveData& hive) {
        for (auto it = hive.begin(); it != hive.end();) {
            // Matching on "<key>\" removes all descendants while keeping siblings such as
            // "Keyboard" when "Key" is deleted.
            const bool inside = it->first == lower || it->first.rfind(lower + "\\", 0) == 0;
            it = inside ? hive.erase(it) : std::next(it);
        }
        return Status();
    });
}

}  // namespace kor::reg
