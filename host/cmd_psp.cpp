// storlane-host psp commands (not built yet).
#include <cstdio>

#include "host/commands.h"

namespace kor::host {

int CmdPsp(HostEnv&, const Args&) {
    std::fputs("storlane-host: 'psp' is not available in this build\n", stderr);
    return 2;
}

}  // namespace kor::host
