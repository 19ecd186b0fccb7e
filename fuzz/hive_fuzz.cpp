// The registry hive reader on any bytes, followed by one write. A hive that reads
// keeps every key and value it held when a value is added; a damaged one is never
// written over.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzzutil.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/strings.h"

using namespace kor;

namespace {

constexpr size_t kMaxKeys = 64;  // keys read per root: each read parses the hive again

// "root\key" (lower case: key names compare without case, and a parent that is no key
// of its own takes the case of whichever key below it is listed first) -> its values.
using Snapshot = std::map<std::string, std::string>;

std::string Describe(const std::vector<reg::Value>& values) {
    std::string out;
    for (const reg::Value& v : values)
        out += v.name + (v.type == reg::ValueType::String ? "=s:" + v.text : "=d:" + std::to_string(v.dword)) + "\n";
    return out;
}

// Every key below `key` (depth first, at most kMaxKeys); false when the hive does not read.
bool Walk(const reg::Hive& hive, reg::Root root, const std::string& key, Snapshot& out) {
    auto values = hive.EnumValues(root, key);
    auto subKeys = hive.EnumSubKeys(root, key);
    if (!values || !subKeys) return false;
    out[str::ToLower(reg::RootName(root) + "\\" + key)] = Describe(*values);
    for (const std::string& sub : *subKeys) {
        if (out.size() >= kMaxKeys) break;
        if (!Walk(hive, root, key.empty() ? sub : key + "\\" + sub, out)) return false;
    }
    return true;
}

bool Read(const reg::Hive& hive, Snapshot& out) {
    for (reg::Root root : {reg::Root::LocalMachine, reg::Root::CurrentUser})
        if (!Walk(hive, root, "", out)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = path::Join(fuzz::Scratch(), "hive.reg");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    reg::Hive hive(path);

    Snapshot before;
    const bool readable = Read(hive, before);
    const Status written = hive.SetString(reg::Root::LocalMachine, "Software\\KorFuzz", "probe", "a \"quoted\\ value");
    if (!readable) {
        KOR_FUZZ_CHECK(!written, "a hive that does not read is not written");
        KOR_FUZZ_CHECK(fs::ReadFile(path).value_or("") == bytes, "a damaged hive stays as it was");
        return 0;
    }
    KOR_FUZZ_CHECK(written.ok(), "a hive that reads takes a new value");
    Snapshot after;
    KOR_FUZZ_CHECK(Read(hive, after), "the written hive reads");
    // A walk cut short may list other keys after the write: only whole walks compare.
    for (const auto& [key, values] : before.size() < kMaxKeys ? before : Snapshot{}) {
        if (key.rfind("hkey_local_machine\\software\\korfuzz", 0) == 0) continue;
        KOR_FUZZ_CHECK(after.count(key) && after[key] == values, "a write keeps every other key and value");
    }
    auto probe = hive.GetString(reg::Root::LocalMachine, "Software\\KorFuzz", "probe");
    KOR_FUZZ_CHECK(probe && *probe && **probe == "a \"quoted\\ value", "the written value reads back");
    return 0;
}
