// The stand-in host's commands; each family lives in its own cmd_*.cpp.
#pragma once

#include <string>
#include <vector>

#include "host/hostenv.h"

namespace kor::host {

using Args = std::vector<std::string>;  // the words after the command name

// Each returns the process exit status and prints its own errors to stderr.
int CmdInit(HostEnv& env, const Args& args);     // init [--version V]
int CmdReg(HostEnv& env, const Args& args);      // reg get|set|delete ...
int CmdSql(HostEnv& env, const Args& args);      // sql "STATEMENT"
int CmdUpgrade(HostEnv& env, const std::string& command, const Args& args);  // upgrade-job, upgrade-file
int CmdDemo(HostEnv& env, const Args& args);     // demo ...
int CmdRunUpgrader(HostEnv& env, const Args& args);  // run-upgrader --site S [ARGS...]
int CmdReview(HostEnv& env, const Args& args);   // review --site S [--press ACTIONS] [--screenshot DIR]
int CmdWizard(HostEnv& env, const Args& args);   // wizard ...
int CmdNet(HostEnv& env, const Args& args);      // net ...
int CmdPsp(HostEnv& env, const Args& args);      // psp ...

}  // namespace kor::host
