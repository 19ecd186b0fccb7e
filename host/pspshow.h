// storlane-host psp show: the provider settings window (built only with the Qt parts).
#pragma once

#include "host/commands.h"

namespace kor::host {

// psp show MODULE --provider ID [...]: the exit status; prints its own usage and errors.
int PspShow(const HostEnv& env, const Args& args);

}  // namespace kor::host
