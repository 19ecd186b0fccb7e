// storlane-host demo and run-upgrader commands (not built yet).
#include <cstdio>

#include "host/commands.h"

namespace kor::host {

int CmdDemo(HostEnv&, const Args&) {
    std::fputs("storlane-host: 'demo' is not available in this build\n", stderr);
    return 2;
}

int CmdRunUpgrader(HostEnv&, const Args&) {
    std::fputs("storlane-host: 'run-upgrader' is not available in this build\n", stderr);
    return 2;
}

}  // namespace kor::host
