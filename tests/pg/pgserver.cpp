// The tests' own PostgreSQL server: initdb, pg_ctl and createdb of the PostgreSQL 15
// packages, run without a shell; as `nobody` when we are root, since the server
// refuses to run as root.
#include "tests/pg/pgserver.h"

#include <arpa/inet.h>
#include <glob.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"

namespace kor::pgtest {
namespace {

// Creates, starts, stops and finds the PostgreSQL server that tests run against. Start makes the
// cluster folder, runs initdb with trust authentication and starts the server on a free loopback
// port, trying up to three ports. Restart and Stop act on an existing Server. Shared gives one
// server per process: the fixture file's server if it answers, otherwise one this process starts
// and removes at exit. NewDatabase creates a uniquely named database on that server and returns
// its URL. The fixture file holds the folder and the port on two lines.
std::string BinDir() {
    if (const char* d = std::getenv("KOR_PG_BIN_DIR"); d && *d) return d;
    return "/usr/lib/postgresql/15/bin";
}

// Runs a server program, as `nobody` when we are root.
Result<proc::Outcome> RunAsServerUser(const std::string& program, const std::vector<std::string>& args) {
    // Run directly when we aren't root.
    if (::geteuid() != 0) return proc::Run(path::Join(BinDir(), program), args);
    // setpriv switches to nobody/nogroup and drops supplementary groups before running the
    // program.
    std::vector<std::string> argv{"--reuid=nobody", "--regid=nogroup", "--clear-groups", path::Join(BinDir(), program)};
    argv.insert(argv.end(), args.begin(), args.end());
    return proc::Run("setpriv", argv);
}

// Tells a failed launch apart from a nonzero exit; only the second carries the program's output.
Status Succeeded(const Result<proc::Outcome>& r, const std::string& what) {
    if (!r) return Error{what + ": " + r.error().message};
    if (r->exitCode != 0) return Error{what + " failed: " + r->output};
    return {};
}

// A loopback port nobody listens on now.
int FreePort() {
    // Binding to port 0 lets the kernel choose a free port. The socket is then closed, so the port
    // is only known to be free at the moment of the probe. Any failure returns 0.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

Status StartOn(const Server& s) {
    // The socket goes in s.dir and the server listens on loopback only. fsync and full_page_writes
    // are off, trading crash safety for speed.
    const std::string options = "-p " + std::to_string(s.port) + " -k " + s.dir +
                                " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off";
    // -w with -t 60 makes pg_ctl wait up to 60 s for the server to accept connections before
    // reporting.
    return Succeeded(RunAsServerUser("pg_ctl", {"-D", path::Join(s.dir, "data"), "-l", path::Join(s.dir, "server.log"),
                                                "-w", "-t", "60", "-o", options, "start"}),
                     "pg_ctl start");
}

// pg_isready -q exits 0 only if the server accepts connections.
bool Answers(const Server& s) {
    auto r = proc::Run(path::Join(BinDir(), "pg_isready"),
                       {"-q", "-h", "127.0.0.1", "-p", std::to_string(s.port), "-U", s.user, "-d", "postgres"});
    return r && r->exitCode == 0;
}

// The server this process started itself, stopped and removed at exit.
struct OwnServer {
    std::string root;
    Server server;
    ~OwnServer() {
        // A nonzero port marks a server that was actually started.
        if (server.port) (void)Stop(server);
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};

Server StartOwn() {
    static OwnServer own;
    std::string pattern = path::Join(fs::TempRoot(), "kor-pgserver-XXXXXX");
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "pgtest: cannot make a folder for the server\n");
        // Without a server no test can run, so the process aborts.
        std::abort();
    }
    own.root = pattern;
    ::chmod(own.root.c_str(), 0755);  // the server's user passes through to its own folder
    auto s = Start(path::Join(own.root, "cluster"));
    if (!s) {
        std::fprintf(stderr, "pgtest: %s\n", s.error().message.c_str());
        std::error_code ec;
        std::filesystem::remove_all(own.root, ec);
        std::abort();
    }
    own.server = *s;
    return *s;
}

}  // namespace

Result<Server> Start(const std::string& dir) {
    // mkdir fails if `dir` already exists, so each Start needs a new folder.
    if (::mkdir(dir.c_str(), 0700) != 0) return Error{"cannot make " + dir};
    if (::geteuid() == 0) {
        // The server's user must pass through the folder `dir` is in (a test's own
        // temporary folder is ours alone).
        struct stat parent {};
        const std::string up = path::Parent(dir);
        // Adds search permission for others on the parent folder and keeps its other mode bits.
        if (::stat(up.c_str(), &parent) == 0) ::chmod(up.c_str(), (parent.st_mode & 07777) | 0711);
        const passwd* pw = ::getpwnam("nobody");
        if (!pw || ::chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) return Error{"cannot give " + dir + " to nobody"};
    }
    Server s;
    s.dir = dir;
    // Trust authentication lets every client connect as s.user with no password.
    if (Status st = Succeeded(RunAsServerUser("initdb", {"-D", path::Join(dir, "data"), "-U", s.user, "-A", "trust",
                                                        "-E", "UTF8", "--locale=C", "--no-sync"}),
                              "initdb");
        !st)
        return st.error();
    // A port taken between the probe and the start: try another.
    Status started = Error{"no port"};
    // Each attempt probes a new port; the loop stops at the first start that succeeds.
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        s.port = FreePort();
        started = StartOn(s);
    }
    if (!started) return started.error();
    return s;
}

Status Restart(const Server& server) { return StartOn(server); }

// Immediate mode stops the server without a clean shutdown, like a server that goes away.
Status Stop(const Server& server) {
    return Succeeded(RunAsServerUser("pg_ctl", {"-D", path::Join(server.dir, "data"), "-m", "immediate", "-w", "stop"}),
                     "pg_ctl stop");
}

const Server& Shared() {
    // Initialized once on first use, so every caller in the process gets the same server.
    static const Server shared = [] {
        const char* env = std::getenv("KOR_PG_FIXTURE");
        // Without KOR_PG_FIXTURE, the file is looked for next to the test executable.
        const std::string file = env && *env ? env : path::Join(proc::SelfDir(), "kor-pgserver.txt");
        if (auto s = ReadFixtureFile(file); s && Answers(*s)) return *s;
        return StartOwn();
    }();
    return shared;
}

std::string NewDatabase() {
    static std::atomic<int> counter{0};
    const Server& s = Shared();
    // Process id, the steady clock's count mod 10^9, and a per-process counter give names such as
    // kor_4242_123456789_1. Tests in other processes or in the same one don't collide.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string name = str::Format("kor_%d_%lld_%d", static_cast<int>(::getpid()),
                                         static_cast<long long>(now % 1000000000), ++counter);
    auto r = proc::Run(path::Join(BinDir(), "createdb"),
                       {"-h", "127.0.0.1", "-p", std::to_string(s.port), "-U", s.user, name});
    if (!r || r->exitCode != 0) {
        std::fprintf(stderr, "pgtest: createdb %s failed: %s\n", name.c_str(), r ? r->output.c_str() : r.error().message.c_str());
        std::abort();
    }
    return "postgresql://" + s.user + "@127.0.0.1:" + std::to_string(s.port) + "/" + name;
}

std::string DriverPath() {
    glob_t g{};
    std::string found;
    // The first installed PostgreSQL ODBC driver; empty if none is found.
    if (::glob("/usr/lib/*/odbc/psqlodbca.so", 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[0];
    ::globfree(&g);
    return found;
}

std::string DataSourceBody(const Server& server, const std::string& database) {
    return "Driver=" + DriverPath() + "\nServername=127.0.0.1\nPort=" + std::to_string(server.port) +
           "\nDatabase=" + database + "\nUsername=" + server.user + "\n";
}

// Only KOR_TEST_DATABASE equal to "postgresql", in any case, selects these tests.
bool Wanted() {
    const char* db = std::getenv("KOR_TEST_DATABASE");
    return db && str::EqualsNoCase(db, "postgresql");
}

Status WriteFixtureFile(const std::string& file, const Server& server) {
    return fs::WriteFileAtomic(file, server.dir + "\n" + std::to_string(server.port) + "\n");
}

// Needs at least a folder line and a port line. A port that doesn't parse reads as 0 and is
// rejected.
Result<Server> ReadFixtureFile(const std::string& file) {
    auto text = fs::ReadFile(file);
    if (!text) return text.error();
    const auto lines = str::Split(*text, '\n');
    if (lines.size() < 2) return Error{file + " is not a server file"};
    Server s;
    s.dir = lines[0];
    s.port = std::atoi(lines[1].c_str());
    if (s.port <= 0) return Error{file + " names no port"};
    return s;
}

}  // namespace kor::pgtest
