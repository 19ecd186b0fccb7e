// storlane-host init, reg and sql.
#include <cstdio>

#include "host/commands.h"

namespace kor::host {

int CmdInit(HostEnv&, const Args&) { std::fputs("storlane-host: init: not ready yet\n", stderr); return 2; }
int CmdReg(HostEnv&, const Args&) { std::fputs("storlane-host: reg: not ready yet\n", stderr); return 2; }
int CmdSql(HostEnv&, const Args&) { std::fputs("storlane-host: sql: not ready yet\n", stderr); return 2; }

}  // namespace kor::host
