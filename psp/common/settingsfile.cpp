// Settings file pieces: quoting, line forms, URL joining, time stamp, site paths.
#include "psp/common/settingsfile.h"

#include "platform/paths.h"
#include "platform/strings.h"

namespace kor::psp {

// Values with no backslash, single quote, CR or LF come back as they are, so the usual case skips
// the copy loop.
std::string QuotePerlValue(std::string_view value) {
    if (value.find_first_of("\\'\r\n") == std::string_view::npos) return std::string(value);
    std::string out;
    // Eight spare bytes cover a few escapes without regrowing; longer results still grow as
    // needed.
    out.reserve(value.size() + 8);
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        case '\r':
            out += ' ';
            // A CR directly followed by LF also consumes the LF, so "a\r\nb" gives "a b" with one
            // space, while "a\n\rb" gives "a  b" because LF then CR are two separate breaks.
            if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
            break;
        case '\n': out += ' '; break;
        default: out += c;
        }
    }
    return out;
}

std::string BooleanLine(std::string_view variable, bool value) {
    return "my " + std::string(variable) + " = $::" + (value ? "TRUE" : "FALSE") + ";\r\n";
}

std::string StringLine(std::string_view variable, std::string_view value) {
    return "my " + std::string(variable) + " = '" + QuotePerlValue(value) + "';\r\n";
}

bool IsPerlIdentifier(std::string_view name) {
    if (name.empty()) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(name[0])) return false;
    for (char c : name)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

std::string ProcessScriptUrl(std::string_view base, std::string_view path) {
    if (base.empty()) return {};
    if (path.empty()) return std::string(base);
    const bool baseSlash = base.back() == '/';
    const bool pathSlash = path.front() == '/';
    if (baseSlash && pathSlash) {
        path.remove_prefix(1);
        return path.empty() ? std::string() : std::string(base) + std::string(path);
    }
    if (!baseSlash && !pathSlash) return std::string(base) + "/" + std::string(path);
    return std::string(base) + std::string(path);
}

int64_t GenerationTime(int64_t now, bool testMode) {
    // Parity comes from now % 2, which is -1 for a negative odd value, so the != 0 test holds for
    // negative times too. Example: now 1001 gives 1002 in test mode and 1001 live; now 1000 gives
    // 1000 in test mode and 1001 live.
    const bool odd = (now % 2) != 0;
    if (testMode && odd) return now + 1;
    if (!testMode && !odd) return now + 1;
    return now;
}

std::vector<std::string> TemplateLines(std::string_view content) {
    // The views point into content, so each is copied into an owned string before content can go
    // away.
    const std::vector<std::string_view> lines = str::Lines(content);
    return {lines.begin(), lines.end()};
}

std::string SitePath(std::string_view siteDir, std::string_view subDirectory, std::string_view fileName) {
    std::string p(siteDir);
    for (std::string_view part : {subDirectory, fileName}) {
        const std::string native = path::Native(part);
        // A part that is empty after conversion is skipped so it adds no separator, and an empty
        // site directory starts the path from the first non-empty part.
        if (native.empty()) continue;
        p = p.empty() ? native : path::Join(p, native);
    }
    return p;
}

std::string UpgradeDirectory(std::string_view siteDir) {
    std::string dir = path::Native(siteDir);
    while (dir.size() > 1 && path::IsSep(dir.back())) dir.pop_back();
    return path::Join(path::Parent(dir), "OCCUpgrade");
}

}  // namespace kor::psp
