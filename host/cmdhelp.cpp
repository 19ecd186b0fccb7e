// Help, version and usage errors of the storlane-host commands.
#include "host/cmdhelp.h"

#include <cstdio>
#include <cstring>

#ifndef KOR_VERSION
#define KOR_VERSION "unknown"
#endif

namespace kor::host {

bool IsHelpFlag(const std::string& arg) { return arg == "-h" || arg == "--help"; }

bool IsVersionFlag(const std::string& arg) { return arg == "--version"; }

void PrintVersion() { std::printf("storlane-host (Storlane add-ons) %s\n", KOR_VERSION); }

std::optional<int> AnswerHelp(const Args& args, const char* usage, bool versionIsOption) {
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (IsHelpFlag(arg)) {
            std::fputs(usage, stdout);
            return kExitOk;
        }
        if (!versionIsOption && IsVersionFlag(arg)) {
            PrintVersion();
            return kExitOk;
        }
    }
    return std::nullopt;
}

int UsageError(const std::string& what, const char* usage) {
    // The synopsis only: the usage lines up to the first line of explanation.
    std::string synopsis;
    for (const char* line = usage; *line == ' ' || std::strncmp(line, "usage:", 6) == 0;) {
        const char* end = std::strchr(line, '\n');
        if (!end) break;
        synopsis.append(line, end + 1);
        line = end + 1;
    }
    std::fprintf(stderr, "storlane-host: %s\n%s(--help explains more)\n", what.c_str(), synopsis.c_str());
    return kExitUsage;
}

}  // namespace kor::host
