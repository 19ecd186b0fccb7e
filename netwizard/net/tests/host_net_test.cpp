// The host's net commands as a user runs them: the built storlane-host against the
// rig's FTP server (whose account writes into the web tree) and web server.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/process.h"
#include "tests/rig/rigfixture.h"

namespace kor::netwizard {
namespace {

// The kServers list is the template argument to testrig::RigTest and names the rig servers this
// fixture runs against: the FTP server that uploads go to and the web server that runs the
// uploaded script.
struct WebServers { static constexpr const char* kServers = "ftp,http"; };
class HostNetTest : public testrig::RigTest<WebServers> {
protected:
    // The base SetUp runs first, so rig() can be read when the password file is written. The two
    // ASSERTs end the test early if KOR_BIN_DIR is unset or the host binary is not executable.
    void SetUp() override {
        testrig::RigTest<WebServers>::SetUp();
        const char* bin = std::getenv("KOR_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "KOR_BIN_DIR is not set";
        m_host = std::string(bin) + "/storlane-host";
        ASSERT_TRUE(proc::IsExecutable(m_host)) << m_host << " is not built";
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather
        // than a pointer to a literal.
        char dir[] = "/tmp/kor-hostnet-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        // "password" holds the rig's real FTP password and "wrong-password" holds a fixed wrong
        // one. Each ends in a newline, as a typed file would. The second test checks that the
        // wrong text never shows up in the host's output.
        Write("password", rig().Get("FTP_PASSWORD") + "\n");
        Write("wrong-password", "Wr0ngSecret-4711\n");
        // The host's messages go to its output (the headless ui), where a user sees them.
        ::unsetenv("KOR_UI_ANSWERS");
        ::unsetenv("KOR_UI_LOG");
    }
    void TearDown() override {
        // Only the files these tests create are removed, by name, before the now empty directory
        // is removed.
        for (const char* f : {"password", "wrong-password", "hello.pl", "registry.reg"}) ::unlink((m_dir + "/" + f).c_str());
        ::rmdir(m_dir.c_str());
    }
    // The temporary ofstream is closed at the end of the statement, so the text is on disk before
    // the next Host call reads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(m_dir + "/" + name) << text; }

    // Host prepends "net", so each call runs "storlane-host net <sub> ...". If the process cannot
    // be run, the call records a test failure and returns a value-initialised Outcome, so the
    // caller's assertions still have something to compare.
    proc::Outcome Host(std::vector<std::string> args) {
        args.insert(args.begin(), "net");
        proc::Options options;
        // A private hive and no proxy from the environment.
        options.setEnv = {{"KOR_REGISTRY", m_dir + "/registry.reg"}, {"http_proxy", ""}, {"HTTP_PROXY", ""},
                          {"https_proxy", ""}, {"ftp_proxy", ""}, {"FTP_PROXY", ""}};
        auto r = proc::Run(m_host, args, options);
        EXPECT_TRUE(r) << (r ? "" : r.error().message);
        return r ? *r : proc::Outcome{};
    }
    std::vector<std::string> Login(const std::string& passwordFile, std::vector<std::string> more) {
        std::vector<std::string> a{"--server", "127.0.0.1:" + std::to_string(rig().Port("FTP")), "--user",
                                   rig().Get("FTP_USER"), "--password-file", m_dir + "/" + passwordFile};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    // Returns a with b appended; Cat({"put"}, Login(...)) puts the subcommand in front of the
    // login options.
    static std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // m_host is the path of the built binary, and m_dir is the per-test temporary directory that
    // holds the password files, the script and the registry hive.
    std::string m_host, m_dir;
};

// The steps depend on each other. put stores hello.pl, and list, chmod and the HTTP request all
// need that file in /cgi-bin.
TEST_F(HostNetTest, PutListChmodAndRunAScript) {
    // The \\r\\n in the C++ literal puts the characters backslash-r into the Perl source, and Perl
    // turns them into CR LF. That ends the CGI header block.
    Write("hello.pl", "#!/usr/bin/perl\nprint \"Content-Type: text/plain\\r\\n\\r\\n\";\nprint \"hello from the rig\\n\";\n");

    proc::Outcome put = Host(Cat({"put"}, Login("password", {"--dir", "/cgi-bin", "--local", m_dir + "/hello.pl", "--ascii"})));
    ASSERT_EQ(put.exitCode, 0) << put.output;
    EXPECT_NE(put.output.find("stored hello.pl"), std::string::npos) << put.output;

    proc::Outcome list = Host(Cat({"list"}, Login("password", {"--dir", "/cgi-bin"})));
    ASSERT_EQ(list.exitCode, 0) << list.output;
    EXPECT_NE(list.output.find("/cgi-bin/\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("file\thello.pl\n"), std::string::npos) << list.output;

    proc::Outcome chmod = Host(Cat({"chmod"}, Login("password", {"--dir", "/cgi-bin", "--file", "hello.pl", "--mode", "755"})));
    ASSERT_EQ(chmod.exitCode, 0) << chmod.output;
    EXPECT_EQ(chmod.output, "permissions changed\n");
    // The mode is read from the file in the rig's web tree. Masking with 0777 drops the file-type
    // bits from st_mode, so only the permission bits are compared.
    struct stat st {};
    ASSERT_EQ(::stat((rig().www() + "/cgi-bin/hello.pl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    const std::string url = "http://127.0.0.1:" + std::to_string(rig().Port("HTTP")) + "/cgi-bin/hello.pl";
    proc::Outcome get = Host({"request", url, "--no-dialogs"});
    ASSERT_EQ(get.exitCode, 0) << get.output;
    // The output is the status line followed by the body; the Content-Type header the script
    // prints does not appear in it.
    EXPECT_EQ(get.output, "200 OK\nhello from the rig\n");

    // A status of 400 or above is a failure a script can see; the answer is still shown.
    proc::Outcome missing = Host({"request", url + ".missing", "--no-dialogs"});
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    // rfind with position 0 checks only whether the output starts with "404 ".
    EXPECT_EQ(missing.output.rfind("404 ", 0), 0u) << missing.output;
}

// Each of the three subcommands is run with the wrong password. Each must exit with 1, print a
// message, and never echo the password it read from the file.
TEST_F(HostNetTest, PasswordsStayOutOfCommandLinesAndMessages) {
    const std::string wrong = "Wr0ngSecret-4711";
    Write("hello.pl", "print 1;\n");
    const std::vector<std::pair<const char*, std::vector<std::string>>> commands = {
        {"list", {"--dir", "/cgi-bin"}},
        {"put", {"--dir", "/cgi-bin", "--local", m_dir + "/hello.pl"}},
        {"chmod", {"--dir", "/cgi-bin", "--file", "hello.pl", "--mode", "755"}},
    };
    for (const auto& [sub, more] : commands) {
        proc::Outcome r = Host(Cat({sub}, Login("wrong-password", more)));
        EXPECT_EQ(r.exitCode, 1) << sub << ": " << r.output;
        EXPECT_FALSE(r.output.empty()) << sub << ": a failure must say something";
        EXPECT_EQ(r.output.find(wrong), std::string::npos) << sub << ": the password leaked: " << r.output;
    }

    // A password given directly with --password is refused with exit code 2. The message names
    // --password-file and does not contain the password.
    proc::Outcome onLine = Host({"list", "--server", "127.0.0.1:" + std::to_string(rig().Port("FTP")), "--user",
                                 rig().Get("FTP_USER"), "--password", rig().Get("FTP_PASSWORD")});
    EXPECT_EQ(onLine.exitCode, 2) << onLine.output;
    EXPECT_NE(onLine.output.find("--password-file"), std::string::npos) << onLine.output;
    EXPECT_EQ(onLine.output.find(rig().Get("FTP_PASSWORD")), std::string::npos) << onLine.output;
}

// The FTP commands over TLS: a certificate the host cannot verify stops them with its
// fingerprint; `net trust` takes that fingerprint for that server and the next run
// passes, the login over TLS and the password never in the clear on the wire.
struct TlsServers { static constexpr const char* kServers = "ftp,ftptls"; };
// This fixture has no SetUp of its own, so the test below makes its temporary directory, password
// file and cleanup itself.
class HostNetTlsTest : public testrig::RigTest<TlsServers> {};

TEST_F(HostNetTlsTest, TrustingTheRefusedFingerprintLetsTheNextRunThrough) {
    const char* bin = std::getenv("KOR_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "KOR_BIN_DIR is not set";
    char dir[] = "/tmp/kor-hostnet-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string home = dir;
    std::ofstream(home + "/password") << rig().Get("FTP_PASSWORD") << "\n";
    auto host = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "net");
        proc::Options options;
        // Every run of the lambda gets the same KOR_REGISTRY. The fingerprint that trust stores is
        // therefore seen by the later runs. KOR_CA_FILE is empty, and the first run is expected to
        // meet an issuer it does not trust.
        options.setEnv = {{"KOR_REGISTRY", home + "/registry.reg"}, {"KOR_CA_FILE", ""}, {"ftp_proxy", ""},
                          {"FTP_PROXY", ""}};
        auto r = proc::Run(std::string(bin) + "/storlane-host", args, options);
        EXPECT_TRUE(r) << (r ? "" : r.error().message);
        return r ? *r : proc::Outcome{};
    };
    const std::string server = "127.0.0.1:" + std::to_string(rig().Port("FTPS_REQUIRED"));
    const std::vector<std::string> login{"--server", server, "--user", rig().Get("FTP_USER"), "--password-file",
                                         home + "/password", "--tls", "2"};
    auto with = [&](std::vector<std::string> a, const std::vector<std::string>& more) {
        a.insert(a.end(), login.begin(), login.end());
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };

    proc::Outcome refused = host(with({"list"}, {"--dir", "/cgi-bin"}));
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    const std::string lead = "The certificate of the server " + server + " is not trusted: ";
    EXPECT_NE(refused.output.find(lead + "its issuer is not a trusted authority"), std::string::npos) << refused.output;
    const size_t at = refused.output.find("SHA-256 fingerprint is ");
    ASSERT_NE(at, std::string::npos) << refused.output;
    // 23 is the length of "SHA-256 fingerprint is ". 95 is 32 bytes written as two hex digits
    // each, joined by 31 colons (64 + 31).
    const std::string fingerprint = refused.output.substr(at + 23, 95);

    // A malformed fingerprint such as "12:34" is refused with exit code 2 before the real
    // fingerprint is stored.
    EXPECT_EQ(host({"trust", "--server", server, "--fingerprint", "12:34"}).exitCode, 2);
    proc::Outcome trusted = host({"trust", "--server", server, "--fingerprint", fingerprint});
    EXPECT_EQ(trusted.exitCode, 0) << trusted.output;

    // This is the same list that was refused above, now run after trust and with --passive. The
    // output must report that the data connections used TLS as well.
    proc::Outcome list = host(with({"list"}, {"--dir", "/cgi-bin", "--passive"}));
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_NE(list.output.find("logged in over TLS (data connections too)"), std::string::npos) << list.output;
    std::ofstream(home + "/tls.pl") << "print 1;\n";
    proc::Outcome put = host(with({"put"}, {"--dir", "/cgi-bin", "--local", home + "/tls.pl"}));
    EXPECT_EQ(put.exitCode, 0) << put.output;
    proc::Outcome chmod = host(with({"chmod"}, {"--dir", "/cgi-bin", "--file", "tls.pl", "--mode", "750"}));
    EXPECT_EQ(chmod.exitCode, 0) << chmod.output;
    EXPECT_NE(chmod.output.find("logged in over TLS"), std::string::npos) << chmod.output;
    struct stat st {};
    ASSERT_EQ(::stat((rig().www() + "/cgi-bin/tls.pl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_EQ(host(with({"list"}, {"--tls", "3"})).exitCode, 2);

    // FTPS_WIRE names the file of captured traffic. "AUTH TLS" must appear in it, and the password
    // must not appear anywhere in its bytes.
    std::ifstream wire(rig().Get("FTPS_WIRE"), std::ios::binary);
    const std::string captured((std::istreambuf_iterator<char>(wire)), std::istreambuf_iterator<char>());
    EXPECT_NE(captured.find("AUTH TLS"), std::string::npos);
    EXPECT_EQ(captured.find(rig().Get("FTP_PASSWORD")), std::string::npos) << "the password crossed the wire in the clear";
    // registry.reg.lock is removed along with the hive, so the directory is empty for rmdir.
    for (const char* f : {"password", "registry.reg", "registry.reg.lock", "tls.pl"}) ::unlink((home + "/" + f).c_str());
    ::rmdir(home.c_str());
}

}  // namespace
}  // namespace kor::netwizard
