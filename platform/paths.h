// The one place that knows the native path separator: splitting and joining paths.
#pragma once

#include <string>
#include <string_view>

namespace kor::path {

inline constexpr char kSep = '/';

// True for the native separator.
inline bool IsSep(char c) { return c == kSep; }

// Turns a path written with Windows separators (backslashes, as the host's
// database and the original texts store them) into a native one.
std::string Native(std::string_view path);

// Joins with exactly one separator, whatever `dir` ends with or `name` starts with.
// An empty `dir` gives `name` unchanged.
std::string Join(std::string_view dir, std::string_view name);

// The part after the last separator ("" for a path ending in one).
std::string FileName(std::string_view path);

// Everything before the last separator, without it ("" when there is none;
// "/" for a file in the root).
std::string Parent(std::string_view path);

// File name without its last extension, and the extension with its dot.
std::string Stem(std::string_view path);
std::string Extension(std::string_view path);

// Appends a separator unless the path is empty or already ends in one.
std::string WithTrailingSep(std::string_view path);

}  // namespace kor::path
