// Help, version and usage errors of the storlane-host commands.
#include "host/cmdhelp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fileio.h"

#ifndef KOR_VERSION
#define KOR_VERSION "unknown"
#endif

namespace kor::host {

bool IsHelpFlag(const std::string& arg) { return arg == "-h" || arg == "--help"; }

bool IsVersionFlag(const std::string& arg) { return arg == "--version"; }

void PrintVersion() { std::printf("storlane-host (Storlane add-ons) %s\n", KOR_VERSION); }

namespace {

// A word that stands for a value in a usage line: a metavariable (V, PATH, H[:PORT],
// NAME=VALUE, FILE.ksu, possibly closing a bracket or followed by "...") or a list of
// choices (none|default|proxy).
bool IsValueWord(std::string word) {
    while (!word.empty() && (word.back() == ']' || word.back() == '.' || word.back() == ',' || word.back() == ')'))
        word.pop_back();
    if (word.empty()) return false;
    if (word.find('|') != std::string::npos) return true;
    return word[0] >= 'A' && word[0] <= 'Z';
}

std::vector<std::string> Words(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == '\0' || *p == ' ' || *p == '\n' || *p == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    return words;
}

}  // namespace

std::map<std::string, int> UsageOptionValues(const char* usage) {
    std::map<std::string, int> options;
    const std::vector<std::string> words = Words(usage);
    for (size_t i = 0; i < words.size(); ++i) {
        std::string name = words[i];
        if (!name.empty() && name[0] == '[') name.erase(0, 1);
        if (name.rfind("--", 0) != 0 || name.size() < 3) continue;
        // "--name" alone; "--run:" or "--help)" in a sentence take no value.
        const size_t end = name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-", 2);
        int values = 0;
        if (end == std::string::npos || name[end] == ']') {
            name.resize(std::min(end, name.size()));
            const bool closed = end != std::string::npos;  // "[--passive]": nothing follows inside
            for (size_t j = i + 1; !closed && j < words.size() && words[j][0] != '[' && IsValueWord(words[j]); ++j) {
                ++values;
                if (words[j].find(']') != std::string::npos) break;
            }
        } else {
            name.resize(end);
        }
        int& known = options[name];
        known = std::max(known, values);
    }
    return options;
}

std::optional<int> AnswerHelp(const Args& args, const char* usage, bool versionIsOption) {
    const std::map<std::string, int> options = UsageOptionValues(usage);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") break;
        if (auto it = options.find(arg); it != options.end() && it->second > 0) {
            i += static_cast<size_t>(it->second);  // the option's values, whatever they look like
            continue;
        }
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

std::optional<int> RequireInitialisedHome(const HostEnv& env) {
    if (fs::Exists(env.odbcIniPath())) return std::nullopt;
    std::fprintf(stderr,
                 "storlane-host: the data source '%s' is not defined: the home %s was never initialised; run "
                 "'storlane-host --home %s init' first\n",
                 kDataSourceName, env.home().c_str(), env.home().c_str());
    return kExitFailed;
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
