// What the fuzz harnesses share: a silent user-interface port, a private scratch
// folder, splitting one input into parts, and a check that stops the run loudly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fileio.h"
#include "platform/uiport.h"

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

// Message boxes take their default answer without a word; progress windows never cancel.
class SilentPort : public ui::Port {
public:
    ui::Answer MessageBox(std::string_view, std::string_view, ui::Buttons buttons, ui::Icon,
                          int defaultButton) override {
        return ui::DefaultAnswer(buttons, defaultButton);
    }
    void SetWaitCursor(bool) override {}
    std::unique_ptr<ui::ProgressWindow> OpenProgress(std::string_view, bool) override {
        struct Quiet : ui::ProgressWindow {
            void SetText(std::string_view) override {}
            void SetPercent(int) override {}
            bool IsCancelled() override { return false; }
        };
        return std::make_unique<Quiet>();
    }
    bool AskLogin(std::string_view, std::string_view, std::string&, std::string&) override { return false; }
};

inline void InstallSilentPort() {
    ::unsetenv("KOR_UI_ANSWERS");
    ui::Install(std::make_unique<SilentPort>());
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
