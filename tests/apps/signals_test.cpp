// The cleanup on the signals that end a program: it runs the cleanups and ends the program as
// the signal's default would, and leaves a signal something else handles to it.
#include "apps/commands/signals.h"
#include "pc/dos.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/time.h>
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

// A file with a second hard link is rewritten in place. A signal that comes during the copy
// waits for its end: the file then holds all of its new content (or, had the signal come
// before the copy, all of its old), never the new over part of the old.
TEST(CleanUpOnSignals, AFileRewrittenInPlaceIsWholeWhenTheSignalComes) {
    constexpr size_t Size = 8 << 20; // a copy of some milliseconds, for the signal to come into
    testsupport::TempDir dir;
    std::string target = dir.Str() + "/MAZE.86p";
    std::ofstream(target) << std::string(Size, 'o');
    std::filesystem::create_hard_link(target, dir.Str() + "/link.86p");
    pid_t child = fork();
    if (child == 0) {
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            std::signal(s, SIG_DFL);
        apps::CleanUpOnSignals();
        std::signal(SIGALRM, [](int) { raise(SIGTERM); });
        pc::Dos dos;
        std::FILE *file = dos.CreateWhole(target);
        if (!file) _exit(1);
        std::string text(Size, 'n');
        if (std::fwrite(text.data(), 1, Size, file) != Size || std::fflush(file) != 0) _exit(1);
        itimerval soon{{0, 0}, {0, 500}};
        setitimer(ITIMER_REAL, &soon, nullptr);
        dos.KeepWhole(file);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    std::ifstream in(target);
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t first = now.empty() ? 0 : now.find_first_not_of(now[0]);
    EXPECT_EQ(now.size(), Size);
    EXPECT_EQ(first, std::string::npos) << "new up to " << first << ", old after it";
}

} // namespace
