// Narrow byte-string helpers: ASCII-only case rules, so bytes of the code page pass unchanged.
#include "platform/strings.h"

#include <cstdarg>
#include <cstdio>

namespace kor::str {
namespace {

// Only A to Z are mapped, so every other byte, including code-page bytes above 0x7F such as 0xC4,
// passes through unchanged; UpperAscii below is the mirror image for a to z.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsTrimChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// The output is sized in two passes. The first vsnprintf gets a copy of the va_list, because a
// list consumed once cannot be reused. The second writes into a string resized to exactly n, where
// size()+1 leaves room for the terminator std::string keeps past its end. An n of 0, or a negative
// n on an encoding error, gives "".
std::string Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
    }
    va_end(ap);
    return out;
}

std::string ToLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

std::string ToUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

// The lengths are compared first, so "abc" and "abcd" differ without a loop; bytes at the same
// position are then compared after ASCII lowering only.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsTrimChar(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsTrimChar(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

// Each separator closes a part, so "a,,b," gives "a", "", "b", "", and "" gives one empty part;
// the result is never an empty vector.
std::vector<std::string> Split(std::string_view s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t pos = s.find(sep, start);
        if (pos == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, pos - start));
        start = pos + 1;
    }
}

std::vector<std::string_view> Lines(std::string_view s) {
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t end = s.find('\n', pos);
        // next is taken before end is clamped, so text without a final LF still ends the loop at
        // s.size(). With "a\n", pos becomes 2, which equals the size, so no empty last line is
        // added.
        const size_t next = end == std::string_view::npos ? s.size() : end + 1;
        if (end == std::string_view::npos) end = s.size();
        std::string_view line = s.substr(pos, end - pos);
        // A CR is dropped only when it is the last byte before the LF or before the end, so a CR
        // in the middle of a line stays.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        pos = next;
    }
    return out;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    // An empty pattern is returned unchanged, because find("") matches at every position and the
    // loop would not end.
    if (from.empty()) return s;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Skipping past the inserted text keeps it from being scanned again: replacing "a" with
        // "aa" in "aaa" makes three replacements and gives "aaaaaa".
        pos += to.size();
    }
    return s;
}

}  // namespace kor::str
