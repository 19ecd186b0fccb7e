// storlane-host net commands (not built yet).
#include <cstdio>

#include "host/commands.h"

namespace kor::host {

int CmdNet(HostEnv&, const Args&) {
    std::fputs("storlane-host: 'net' is not available in this build\n", stderr);
    return 2;
}

}  // namespace kor::host
