// GoogleTest fixture for tests against the server rig (tests/rig/rig.sh): the rig
// starts once per test process and stops when the suite ends, and, through the
// rig's watchdog, also when the process dies.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace kor::testrig {

class Rig {
public:
    // only: "ftp", "http", "proxy" or a comma list of them.
    explicit Rig(std::string only) : m_only(std::move(only)) {}
    ~Rig() { Stop(); }

    bool Start() {
        m_envFile = "/tmp/kor-rig-test-" + std::to_string(::getpid()) + "-" + m_only + ".env";
        for (char& c : m_envFile)
            if (c == ',') c = '_';
        int status = Run({"start", "--env", m_envFile, "--only", m_only, "--watch", std::to_string(::getpid())});
        if (status != 0) return false;
        std::ifstream in(m_envFile);
        std::string line;
        while (std::getline(in, line)) {
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string value = line.substr(eq + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            m_values[line.substr(0, eq)] = value;
        }
        m_started = true;
        // The wizard's scripts test their outbound HTTP against the rig's web site
        // (test sandboxes put it into their registries).
        if (!Get("HTTP_PORT").empty())
            ::setenv("KOR_TEST_OUTBOUND_HTTP_SERVER", ("127.0.0.1:" + Get("HTTP_PORT")).c_str(), 1);
        return true;
    }

    void Stop() {
        if (!m_started) return;
        m_started = false;
        (void)Run({"stop", "--env", m_envFile});
    }

    std::string Get(const std::string& name) const {
        auto it = m_values.find("KOR_RIG_" + name);
        return it == m_values.end() ? std::string() : it->second;
    }
    uint16_t Port(const std::string& name) const {
        return static_cast<uint16_t>(std::atoi(Get(name + "_PORT").c_str()));
    }
    std::string www() const { return Get("WWW"); }
    std::string dir() const { return Get("DIR"); }

    static std::string Script() {
        const char* src = std::getenv("KOR_TEST_SOURCE_DIR");
        return std::string(src ? src : ".") + "/tests/rig/rig.sh";
    }

private:
    static int Run(const std::vector<std::string>& args) {
        std::vector<std::string> all{"/bin/bash", Script()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return -1;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_only;
    std::string m_envFile;
    std::map<std::string, std::string> m_values;
    bool m_started = false;
};

// Derive with a traits class naming the servers: struct FtpOnly { static constexpr
// const char* kServers = "ftp"; }; class MyTest : public RigTest<FtpOnly> {};
template <class Servers>
class RigTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_rig = new Rig(Servers::kServers);
        if (!s_rig->Start()) {
            delete s_rig;
            s_rig = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete s_rig;  // stops the servers, also after failed tests
        s_rig = nullptr;
    }
    void SetUp() override { ASSERT_NE(s_rig, nullptr) << "the server rig did not start (" << Rig::Script() << ")"; }
    static Rig& rig() { return *s_rig; }
    static bool rigStarted() { return s_rig != nullptr; }

private:
    static inline Rig* s_rig = nullptr;
};

}  // namespace kor::testrig
