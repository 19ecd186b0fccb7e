// Running a program with posix_spawn: argument vector, no shell, stdin on /dev/null,
// stdout and stderr merged into one pipe that we drain until the child closes it.
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/paths.h"
#include "platform/strings.h"

// The process's own environment array, which BuildEnv copies so the child inherits our variables.
extern char** environ;

namespace kor::proc {
namespace {

// Our environment with `overrides` added or replacing entries of the same name.
std::vector<std::string> BuildEnv(const std::vector<std::pair<std::string, std::string>>& overrides) {
    // `vars` maps each name to its full "name=value" entry, while `order` keeps the order in which
    // names were first seen, so the child's variables come in our order with new overrides at the
    // end.
    std::map<std::string, std::string> vars;
    std::vector<std::string> order;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const size_t eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        // When environ holds one name twice, the first entry wins and the later one is dropped.
        if (vars.emplace(name, entry).second) order.push_back(name);
    }
    for (const auto& [name, value] : overrides) {
        if (vars.find(name) == vars.end()) order.push_back(name);
        // An override of a name we already have replaces that entry but keeps its position in
        // `order`.
        vars[name] = name + "=" + value;
    }
    std::vector<std::string> out;
    out.reserve(order.size());
    for (const auto& name : order) out.push_back(vars[name]);
    return out;
}

// The pointers point into `strings`, so that vector must stay alive and unresized until the spawn
// call; the trailing nullptr ends the array as posix_spawn requires.
std::vector<char*> CPointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Reads the pipe until end of file; EINTR is retried.
void Drain(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Zero means every writer has closed its end; any other read error also ends the drain,
        // and the bytes read so far are kept.
        if (n <= 0) return;
        out.append(buf, static_cast<size_t>(n));
    }
}

void WaitFor(pid_t pid, Outcome& outcome) {
    int status = 0;
    // If waitpid fails for a reason other than EINTR, the outcome keeps its defaults: exitCode -1
    // and signal 0.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return;
    }
    if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.exitCode = -1;
        outcome.signal = WTERMSIG(status);
    }
}

// posix_spawn's file actions and attributes, freed whatever happens.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    SpawnSetup() { posix_spawn_file_actions_init(&actions); }
    ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

Result<Outcome> Run(const std::string& program, const std::vector<std::string>& args, const Options& options) {
    std::vector<std::string> argvStrings;
    argvStrings.push_back(program);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv = CPointers(argvStrings);
    std::vector<std::string> envStrings = BuildEnv(options.setEnv);
    std::vector<char*> envp = CPointers(envStrings);

    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps both pipe ends out of the child except through the dup2 onto descriptors 1
    // and 2, because dup2 clears close-on-exec on its target.
    if (options.capture && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return Error{std::string("cannot create a pipe: ") + std::strerror(errno), errno};

    SpawnSetup setup;
    // Standard input reads as empty, so a child that waits for input ends at once.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.capture) {
        posix_spawn_file_actions_adddup2(&setup.actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&setup.actions, pipeFds[1], 2);
    }
    if (!options.workDir.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workDir.c_str());

    pid_t pid = -1;
    // A name without a separator is searched in PATH by posix_spawnp; "./tool" or "/usr/bin/tool"
    // is started exactly as given.
    const bool searchPath = program.find(path::kSep) == std::string::npos;
    const int rc = searchPath
        ? ::posix_spawnp(&pid, program.c_str(), &setup.actions, nullptr, argv.data(), envp.data())
        : ::posix_spawn(&pid, program.c_str(), &setup.actions, nullptr, argv.data(), envp.data());
    // The parent's copy of the write end must be closed before draining, or read would never see
    // end of file while a writer stays open.
    if (options.capture) ::close(pipeFds[1]);
    if (rc != 0) {
        if (options.capture) ::close(pipeFds[0]);
        return Error{"cannot start '" + program + "': " + std::strerror(rc), rc};
    }

    Outcome outcome;
    if (options.capture) {
        // The pipe is drained before waiting, because a child that fills the pipe buffer would
        // block and never exit if we waited first.
        Drain(pipeFds[0], outcome.output);
        ::close(pipeFds[0]);
    }
    WaitFor(pid, outcome);
    return outcome;
}

bool IsExecutable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string SelfDir() {
    char buf[4096];
    // readlink adds no terminator, so the length `n` builds the string; Parent then drops the file
    // name, e.g. "/opt/app/bin/tool" gives "/opt/app/bin".
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return path::Parent(std::string(buf, static_cast<size_t>(n)));
}

std::string FindInPath(const std::string& name) {
    // A name that holds a separator is checked as it stands, not searched.
    if (name.find(path::kSep) != std::string::npos) return IsExecutable(name) ? name : std::string();
    const char* pathVar = std::getenv("PATH");
    // An unset PATH falls back to "/usr/bin:/bin", and an empty entry (as in "/bin::/usr/bin")
    // stands for the current directory.
    for (const std::string& dir : str::Split(pathVar ? pathVar : "/usr/bin:/bin", ':')) {
        const std::string candidate = path::Join(dir.empty() ? "." : dir, name);
        if (IsExecutable(candidate)) return candidate;
    }
    return {};
}

}  // namespace kor::proc
