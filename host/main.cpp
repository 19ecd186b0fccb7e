// storlane-host: plays the host application's part for demos, tests and users who
// drive the deliverables by hand.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "host/commands.h"

namespace {

void Usage() {
    std::fputs(
        "usage: storlane-host [--home DIR] COMMAND [ARGS...]\n"
        "commands:\n"
        "  init [--version V]                 create or update the home (database, data source, registry)\n"
        "  reg get KEY NAME | reg set KEY NAME DATA [--dword] | reg delete KEY [NAME]\n"
        "  sql \"STATEMENT\"                    run a statement, print rows tab-separated\n"
        "  upgrade-job add|show ...           describe upgrade jobs\n"
        "  upgrade-file add|list ...          describe upgrade files\n"
        "  run-upgrader --site S [ARGS...]    start the site upgrader\n"
        "  demo upgrade                       build a demo site and upgrade it\n"
        "  wizard [--set NAME=VALUE]... [--ssl-mode N] [--brochure] [--init [0|1]]\n"
        "         [--dump | --run [--press ACTIONS] [--screenshot DIR]]   (wizard --help)\n"
        "  net chmod|request|put|list ...     try the wizard's network layer\n"
        "  psp register|unregister|provider|call|show ...\n"
        "The home is --home DIR, else $STORLANE_HOME, else ~/.local/share/storlane-host.\n",
        stderr);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kor::host;
    int i = 1;
    std::string home;
    if (i + 1 < argc && std::strcmp(argv[i], "--home") == 0) {
        home = argv[i + 1];
        i += 2;
    }
    if (i >= argc || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
        Usage();
        return i >= argc ? 2 : 0;
    }
    const std::string command = argv[i++];
    Args args(argv + i, argv + argc);
    try {
        HostEnv env(home);
        env.Apply();
        if (command == "init") return CmdInit(env, args);
        if (command == "reg") return CmdReg(env, args);
        if (command == "sql") return CmdSql(env, args);
        if (command == "upgrade-job" || command == "upgrade-file") return CmdUpgrade(env, command, args);
        if (command == "run-upgrader") return CmdRunUpgrader(env, args);
        if (command == "demo") return CmdDemo(env, args);
        if (command == "wizard") return CmdWizard(env, args);
        if (command == "net") return CmdNet(env, args);
        if (command == "psp") return CmdPsp(env, args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "storlane-host: %s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "storlane-host: unknown command '%s'\n", command.c_str());
    Usage();
    return 2;
}
