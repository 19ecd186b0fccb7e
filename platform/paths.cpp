// Path splitting and joining at the native separator.
#include "platform/paths.h"

namespace kor::path {

// Each backslash becomes kSep and every other byte is kept, so "Data\Sub\a.txt" becomes
// "Data/Sub/a.txt".
std::string Native(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = kSep;
    return out;
}

std::string Join(std::string_view dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    std::string out(dir);
    while (out.size() > 1 && IsSep(out.back())) out.pop_back();
    size_t skip = 0;
    while (skip < name.size() && IsSep(name[skip])) ++skip;
    // Example: Join("a//", "/b") trims `dir` to "a", skips the one leading separator of `name`,
    // adds one separator and gives "a/b".
    if (!IsSep(out.back())) out += kSep;
    out.append(name.substr(skip));
    return out;
}

std::string FileName(std::string_view path) {
    const size_t pos = path.rfind(kSep);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string Parent(std::string_view path) {
    const size_t pos = path.rfind(kSep);
    if (pos == std::string_view::npos) return {};
    if (pos == 0) return std::string(1, kSep);
    return std::string(path.substr(0, pos));
}

std::string Stem(std::string_view path) {
    const std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    // A dot at position 0 marks a hidden name such as ".profile", not an extension: Stem gives
    // ".profile" and Extension gives "".
    return (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
}

std::string Extension(std::string_view path) {
    const std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos || dot == 0) ? std::string() : name.substr(dot);
}

std::string WithTrailingSep(std::string_view path) {
    std::string out(path);
    if (!out.empty() && !IsSep(out.back())) out += kSep;
    return out;
}

}  // namespace kor::path
