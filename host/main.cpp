// storlane-host: plays the host application's part for demos, tests and users who
// drive the deliverables by hand.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "host/cmdhelp.h"
#include "host/commands.h"

namespace {

constexpr const char* kUsage =
    "usage: storlane-host [--home DIR] COMMAND [ARGS...]\n"
    "       storlane-host --help | --version | help COMMAND\n"
    "Plays the site builder's part: keeps its database, data source and registry in a home\n"
    "folder and drives the add-ons (site upgrader, network wizard, payment modules) from there.\n"
    "commands:\n"
    "  init [--version V] [--data-source S]\n"
    "                                     create or update the home (database, data source, registry)\n"
    "  reg get|set|delete ...             read and write the home's registry values\n"
    "  sql \"STATEMENT\"                    run a statement, print rows tab-separated\n"
    "  upgrade-job add|show ...           describe upgrade jobs\n"
    "  upgrade-file add|list ...          describe the site files of an upgrade job\n"
    "  run-upgrader --site S [ARGS...]    start the site upgrader for a site\n"
    "  run-upgrader --document FILE.ksu   open an upgrade document in the site upgrader\n"
    "  demo upgrade [OPTIONS]             build a demo site and upgrade it\n"
    "  review --site S [--press ACTIONS]  drive the upgrader's review window, print its state\n"
    "  wizard [OPTIONS]                   hand settings to the network wizard, run it (--run), read them back\n"
    "  net chmod|request|put|list ...     try the wizard's network layer\n"
    "  psp register|unregister|provider|call|show ...  register payment modules, call their controls,\n"
    "                                     show a provider's settings page\n"
    "Each command answers --help with its own usage. A command's own options come first: the\n"
    "words after an option that takes values are its values, and init --version V and\n"
    "upgrade-job add --version V name versions, not this program's.\n"
    "The home is --home DIR, else $STORLANE_HOME, else $XDG_DATA_HOME/storlane-host\n"
    "(~/.local/share/storlane-host).\n"
    "Exit status: 0 done, 1 the command failed, 2 usage error (unknown command or option,\n"
    "a missing or refused argument); run-upgrader, review and demo give the upgrader's own status.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace kor::host;
    int i = 1;
    std::string home;
    if (i < argc && std::strcmp(argv[i], "--home") == 0) {
        if (i + 1 >= argc || argv[i + 1][0] == '\0') return UsageError("--home needs a folder", kUsage);
        home = argv[i + 1];
        i += 2;
    }
    if (i >= argc) return UsageError("a command is missing", kUsage);
    if (IsHelpFlag(argv[i])) return std::fputs(kUsage, stdout), kExitOk;
    if (IsVersionFlag(argv[i])) return PrintVersion(), kExitOk;
    std::string command = argv[i++];
    Args args(argv + i, argv + argc);
    if (command == "help") {
        // "help COMMAND" is "COMMAND --help"; "help --help" is help about help.
        if (args.empty() || IsHelpFlag(args[0])) return std::fputs(kUsage, stdout), kExitOk;
        if (IsVersionFlag(args[0])) return PrintVersion(), kExitOk;
        command = args[0];
        args = {"--help"};
    }
    try {
        HostEnv env(home);
        env.Apply();
        if (command == "init") return CmdInit(env, args);
        if (command == "reg") return CmdReg(env, args);
        if (command == "sql") return CmdSql(env, args);
        if (command == "upgrade-job" || command == "upgrade-file") return CmdUpgrade(env, command, args);
        if (command == "run-upgrader") return CmdRunUpgrader(env, args);
        if (command == "demo") return CmdDemo(env, args);
        if (command == "review") return CmdReview(env, args);
        if (command == "wizard") return CmdWizard(env, args);
        if (command == "net") return CmdNet(env, args);
        if (command == "psp") return CmdPsp(env, args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "storlane-host: %s\n", e.what());
        return kExitFailed;
    }
    return UsageError("unknown command '" + command + "'", kUsage);
}
