// The cleanup on the signals that end a program: it runs the cleanups and ends the program as
// the signal's default would, and leaves a signal something else handles to it.
#include "apps/commands/signals.h"
#include "pc/dos.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Handled(int) {}

using Handler = void (*)(int);

Handler HandlerOf(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

TEST(CleanUpOnSignals, TakesOnlySignalsNobodyElseHandles) {
    // In a child, so that the handlers set here do not outlive the test.
    pid_t child = fork();
    if (child == 0) {
        std::signal(SIGINT, Handled);
        std::signal(SIGTERM, SIG_IGN);
        std::signal(SIGHUP, SIG_DFL);
        apps::CleanUpOnSignals();
        bool kept = HandlerOf(SIGINT) == Handled && HandlerOf(SIGTERM) == SIG_IGN;
        bool taken = HandlerOf(SIGHUP) != SIG_DFL;
        _exit(kept && taken ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(CleanUpOnSignals, TheFileBeingWrittenGoesAndTheSignalEndsTheProgram) {
    testsupport::TempDir dir;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        pid_t child = fork();
        if (child == 0) {
            for (int s : {SIGINT, SIGTERM, SIGHUP})
                std::signal(s, SIG_DFL);
            apps::CleanUpOnSignals();
            pc::Dos dos;
            if (!dos.CreateWhole(dir.Str() + "/MAZE.86p")) _exit(1);
            raise(signal);
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}

} // namespace
