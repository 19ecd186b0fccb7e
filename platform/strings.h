// Narrow byte-string helpers in the spirit of the class library's string class.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kor::str {

// printf-style formatting into a std::string. Never pass outside text as fmt.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);

// Trims blanks, tabs, CR and LF (the class library's Trim set).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::vector<std::string> Split(std::string_view s, char sep);
// The lines of `s`, each without its LF or CR LF; empty lines count, and text after
// the last line break is a last line (so "a\n" is one line and "" none).
std::vector<std::string_view> Lines(std::string_view s);
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);

}  // namespace kor::str
