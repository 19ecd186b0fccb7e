// What the fuzz harnesses share: silent message boxes, a private scratch
// folder, splitting one input into parts, and a check that stops the run loudly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fileio.h"

// libFuzzer's entry point; the replay driver calls it too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kor::fuzz {

// A property the code under test must keep: on failure the input is a finding, so
// the run stops (libFuzzer saves the input; the replay test fails).
#define KOR_FUZZ_CHECK(cond, what)                                                       \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

// Message boxes take their default answer without a word, and progress windows never
// cancel: the scripted port with no answers and no log.
inline void SilenceMessageBoxes() {
    ::setenv("KOR_UI_ANSWERS", "", 1);
    ::unsetenv("KOR_UI_LOG");
    ::unsetenv("KOR_UI_PROGRESS_CANCEL");
}

// One private folder for the whole run, removed at exit.
inline const std::string& Scratch() {
    static const fs::TempDir dir("kor-fuzz");
    return dir.path();
}

// The input cut at each `separator` into at most `parts` pieces (the last keeps the rest).
inline std::vector<std::string_view> Split(const uint8_t* data, size_t size, char separator, size_t parts) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> out;
    while (out.size() + 1 < parts) {
        const size_t at = rest.find(separator);
        if (at == std::string_view::npos) break;
        out.push_back(rest.substr(0, at));
        rest.remove_prefix(at + 1);
    }
    out.push_back(rest);
    while (out.size() < parts) out.emplace_back();
    return out;
}

}  // namespace kor::fuzz
