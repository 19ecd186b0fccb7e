// A child for the process tests: does what its first argument says.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    const char* what = argv[1];
    if (!std::strcmp(what, "echo")) {  // argv back, one per line, stdout then stderr
        for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
        std::fflush(stdout);
        std::fprintf(stderr, "err\n");
        return 0;
    }
    if (!std::strcmp(what, "exit")) return std::atoi(argv[2]);
    if (!std::strcmp(what, "nul")) return std::fwrite("a\0b", 1, 3, stdout) == 3 ? 0 : 1;
    if (!std::strcmp(what, "stdin")) {  // stdin must read as empty at once
        char c;
        return ::read(0, &c, 1) == 0 ? 0 : 1;
    }
    if (!std::strcmp(what, "env")) {
        const char* v = std::getenv(argv[2]);
        std::printf("%s", v ? v : "(unset)");
        return 0;
    }
    if (!std::strcmp(what, "cwd")) {
        char buf[4096];
        std::printf("%s", getcwd(buf, sizeof buf) ? buf : "?");
        return 0;
    }
    if (!std::strcmp(what, "big")) {  // more than a pipe holds
        for (int i = 0; i < 200000; ++i) std::printf("line %d\n", i);
        return 0;
    }
    if (!std::strcmp(what, "kill")) std::raise(SIGKILL);
    return 100;
}
