// Running real child processes.
#include <csignal>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/process.h"

using namespace kor;

namespace {
// Every process test runs this child program, and its first argument picks what it does. For
// example, "echo" prints each later argument on its own line and then writes "err" to stderr.
const std::string kChild = KOR_TEST_CHILD;
}

TEST(Process, ArgumentsPassUnchangedAndOutputIsMerged) {
    // Words a shell would expand or split must arrive as they are.
    auto r = proc::Run(kChild, {"echo", "a b", "$HOME", "*", "'q'"});
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->exitCode, 0);
    // The child flushes stdout before it writes "err" to stderr, so the merged output has a fixed
    // order with "err" last.
    EXPECT_EQ(r->output, "a b\n$HOME\n*\n'q'\nerr\n");
}

TEST(Process, ExitCodesSignalsAndBytes) {
    auto code = proc::Run(kChild, {"exit", "7"});
    ASSERT_TRUE(code);
    EXPECT_EQ(code->exitCode, 7);

    auto killed = proc::Run(kChild, {"kill"});
    ASSERT_TRUE(killed);
    // A child that dies by a signal reports an exitCode of -1, and the signal number is held
    // separately in `signal`.
    EXPECT_EQ(killed->exitCode, -1);
    EXPECT_EQ(killed->signal, SIGKILL);

    auto nul = proc::Run(kChild, {"nul"});
    ASSERT_TRUE(nul);
    // The length 3 is needed here, because a plain literal would stop at the NUL and compare only
    // "a".
    EXPECT_EQ(nul->output, std::string("a\0b", 3));

    auto big = proc::Run(kChild, {"big"});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->exitCode, 0);
    // 200000 lines are more than a pipe holds, so Run must drain the output while it waits.
    // Finding the last line shows that nothing was cut off.
    EXPECT_NE(big->output.find("line 199999\n"), std::string::npos);
}

TEST(Process, StdinIsEmptyEnvAndWorkDirApply) {
    auto in = proc::Run(kChild, {"stdin"});
    ASSERT_TRUE(in);
    // The child's read returns 0 only at end of input, so Run must hand it an already-empty stdin.
    EXPECT_EQ(in->exitCode, 0);

    proc::Options opt;
    opt.setEnv = {{"KOR_PROC_TEST", "v=1"}, {"HOME", "/elsewhere"}};
    auto env = proc::Run(kChild, {"env", "KOR_PROC_TEST"}, opt);
    ASSERT_TRUE(env);
    // A value containing '=' arrives whole, and an entry in setEnv replaces an inherited variable
    // such as HOME.
    EXPECT_EQ(env->output, "v=1");
    EXPECT_EQ(proc::Run(kChild, {"env", "HOME"}, opt)->output, "/elsewhere");

    fs::TempDir dir;
    opt.workDir = dir.path();
    auto cwd = proc::Run(kChild, {"cwd"}, opt);
    ASSERT_TRUE(cwd);
    EXPECT_EQ(cwd->output, dir.path());
}

TEST(Process, FailureToStartIsAnError) {
    auto r = proc::Run("/nonexistent/program", {});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("/nonexistent/program"), std::string::npos);
    // A bare name is searched in PATH, and a name found nowhere fails as well.
    EXPECT_FALSE(proc::Run("kor-no-such-program-anywhere", {}));
}

TEST(Process, PathLookups) {
    EXPECT_TRUE(proc::IsExecutable(kChild));
    EXPECT_FALSE(proc::IsExecutable("/etc/passwd"));
    // "/" is a directory, so the directory check must reject it whatever its permission bits.
    EXPECT_FALSE(proc::IsExecutable("/"));
    EXPECT_NE(proc::FindInPath("sh"), "");
    EXPECT_EQ(proc::FindInPath("kor-no-such-program-anywhere"), "");
    EXPECT_FALSE(proc::SelfDir().empty());
    // SelfDir carries no trailing slash.
    EXPECT_NE(proc::SelfDir().back(), '/');
    auto bare = proc::Run("sh", {"-c", "echo hi"});  // bare names are searched in PATH
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->output, "hi\n");
}
