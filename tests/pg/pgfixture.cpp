// The test run's PostgreSQL server, as a CTest fixture: `kor_pgserver start FILE`
// makes a cluster in a new temporary folder, starts it and writes FILE (the
// folder and the port); `kor_pgserver stop FILE` stops it and removes both.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "tests/pg/pgserver.h"

using namespace kor;

int main(int argc, char** argv) {
    const std::string verb = argc == 3 ? argv[1] : "";
    if (verb != "start" && verb != "stop") {
        std::fputs("usage: kor_pgserver start|stop FILE\n", stderr);
        return 2;
    }
    const std::string file = argv[2];
    if (verb == "stop") {
        auto s = pgtest::ReadFixtureFile(file);
        if (!s) return 0;  // nothing was started
        Status stopped = pgtest::Stop(*s);
        std::error_code ec;
        std::filesystem::remove_all(path::Parent(s->dir), ec);
        (void)fs::RemoveFile(file);
        if (!stopped) std::fprintf(stderr, "kor_pgserver: %s\n", stopped.error().message.c_str());
        return stopped ? 0 : 1;
    }
    if (auto old = pgtest::ReadFixtureFile(file)) {  // a run that was cut short left its server
        (void)pgtest::Stop(*old);
        std::error_code ec;
        std::filesystem::remove_all(path::Parent(old->dir), ec);
    }
    std::string root = path::Join(fs::TempRoot(), "kor-pgfixture-XXXXXX");
    if (!::mkdtemp(root.data())) {
        std::perror("kor_pgserver: mkdtemp");
        return 1;
    }
    ::chmod(root.c_str(), 0755);  // the server's user passes through to its own folder
    auto s = pgtest::Start(path::Join(root, "cluster"));
    if (!s) {
        std::fprintf(stderr, "kor_pgserver: %s\n", s.error().message.c_str());
        return 1;
    }
    if (Status w = pgtest::WriteFixtureFile(file, *s); !w) {
        (void)pgtest::Stop(*s);
        std::fprintf(stderr, "kor_pgserver: %s\n", w.error().message.c_str());
        return 1;
    }
    std::printf("PostgreSQL on 127.0.0.1:%d (%s)\n", s->port, s->dir.c_str());
    return 0;
}
