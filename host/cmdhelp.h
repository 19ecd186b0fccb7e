// What every storlane-host command answers alike: -h/--help, --version and usage
// errors. Each command keeps its usage text beside its code and passes it here.
#pragma once

#include <optional>
#include <string>

#include "host/commands.h"

namespace kor::host {

// Exit statuses shared by every command: 0 done, 1 the work failed, 2 usage error
// (an unknown command or option, a missing or refused argument).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

bool IsHelpFlag(const std::string& arg);     // "-h", "--help"
bool IsVersionFlag(const std::string& arg);  // "--version"

// "storlane-host (Storlane add-ons) 7.0.0" on standard output.
void PrintVersion();

// When the command's words ask for help (-h/--help anywhere before a "--"), prints
// `usage` to standard output; when they ask for the version, prints it. Either
// gives kExitOk; nothing otherwise. A command that has a --version option of its
// own passes versionIsOption, and then only help is answered.
std::optional<int> AnswerHelp(const Args& args, const char* usage, bool versionIsOption = false);

// "storlane-host: WHAT" and the usage's synopsis lines on standard error; gives kExitUsage.
int UsageError(const std::string& what, const char* usage);

}  // namespace kor::host
