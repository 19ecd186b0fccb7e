// storlane-host wizard commands (not built yet).
#include <cstdio>

#include "host/commands.h"

namespace kor::host {

int CmdWizard(HostEnv&, const Args&) {
    std::fputs("storlane-host: 'wizard' is not available in this build\n", stderr);
    return 2;
}

}  // namespace kor::host
