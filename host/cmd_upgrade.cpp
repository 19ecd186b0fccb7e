// storlane-host upgrade commands (not built yet).
#include <cstdio>

#include "host/commands.h"

namespace kor::host {

int CmdUpgrade(HostEnv&, const std::string& command, const Args&) {
    (void)command;
    std::fputs("storlane-host: 'upgrade' is not available in this build\n", stderr);
    return 2;
}

}  // namespace kor::host
