// Running another program: argument vector, no shell, standard input closed,
// standard output and error merged into one captured text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace kor::proc {

struct Options {
    bool capture = true;   // false: the child inherits our stdout/stderr
    std::vector<std::pair<std::string, std::string>> setEnv;  // added to / replacing our environment
    std::string workDir;   // empty: ours
};

struct Outcome {
    int exitCode = -1;  // the child's exit status; -1 when it died of a signal
    int signal = 0;     // the signal that ended it, else 0
    std::string output; // captured bytes, NULs included
};

// Starts `program` (a path, or a bare name searched in PATH) with `args`
// (argv[1..]) and waits for it. Fails when the program cannot be started;
// a program that starts and exits non-zero is a success with that exitCode.
Result<Outcome> Run(const std::string& program, const std::vector<std::string>& args,
                    const Options& options = {});

// True when `path` names a regular file we may execute.
bool IsExecutable(const std::string& path);

// The folder of the running executable (from /proc/self/exe), without a trailing separator.
std::string SelfDir();

// Full path of `name` found in PATH, or "" when not found.
std::string FindInPath(const std::string& name);

}  // namespace kor::proc
