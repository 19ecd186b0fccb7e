// What every storlane-host command answers alike: -h/--help, --version and usage
// errors. Each command keeps its usage text beside its code and passes it here.
#pragma once

#include <map>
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

// When the command's words ask for help (-h/--help before a "--"), prints `usage` to
// standard output; when they ask for the version, prints it. Either gives kExitOk;
// nothing otherwise. The command's own options win: an option that `usage` shows
// with values ("--version V", "--attr NAME TYPE VALUE") takes the words after it,
// whatever they look like, so "upgrade-job add --version 7.5.1" is the job's version
// and "--site --help" names a site. versionIsOption makes --version the command's
// own even where the usage does not show it with a value.
std::optional<int> AnswerHelp(const Args& args, const char* usage, bool versionIsOption = false);

// How many words each option of `usage` takes, as its lines show them: "--version V"
// one, "--attr NAME TYPE VALUE" three, "--passive" none. A value in brackets
// ("--init [0|1]") is optional and counted as none.
std::map<std::string, int> UsageOptionValues(const char* usage);

// A command that needs the home's data source on a home nobody initialised: says so,
// naming the command that makes it, and gives kExitFailed; nothing when it has one.
std::optional<int> RequireInitialisedHome(const HostEnv& env);

// "storlane-host: WHAT" and the usage's synopsis lines on standard error; gives kExitUsage.
int UsageError(const std::string& what, const char* usage);

}  // namespace kor::host
