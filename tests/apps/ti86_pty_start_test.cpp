// tarvik-ti86 as a user starts it: its options, and what it says about its folder before it
// answers.
#include "tests/support/far_ti86.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::FarTi86;
using testsupport::ProgramRun;

// This is the exact text of --help. Usage errors print it too, between their own message and the
// "Try" line, so the newline at its end is part of what is compared.
const std::string Usage =
    "usage: tarvik-ti86 [--folder DIR] [--faults LIST] [--bit-us N] [--trace FILE]\n";

ProgramRun Ti86(const std::vector<std::string> &args, const fs::path &folder) {
    return testsupport::RunProgram(TARVIK_TI86_PROGRAM, args, folder, {});
}

TEST(Ti86Options, HelpAndVersionEndAtOnceAndOthersAreUsageErrors) {
    testsupport::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outStart, err;
    } cases[] = {
        {{"--help"}, 0, Usage, ""},
        {{"--folder", "x", "--help"}, 0, Usage, ""},
        {{"--version"}, 0, "tarvik-ti86 ", ""},
        {{"--bit-us", "fast"},
         2,
         "",
         "tarvik-ti86: --bit-us takes a whole number of microseconds, not \"fast\"\n"},
        {{"--bit-us=-1"},
         2,
         "",
         "tarvik-ti86: --bit-us takes a whole number of microseconds, not \"-1\"\n"},
        {{"--folder"}, 2, "", "tarvik-ti86: --folder needs a value\n"},
        {{"--help=yes"}, 2, "", "tarvik-ti86: --help takes no value\n"},
        {{"--colour"}, 2, "", "tarvik-ti86: no option --colour\n"},
        {{"-v"}, 2, "", "tarvik-ti86: no option -v\n"},
        {{"folder"}, 2, "", "tarvik-ti86: takes no argument \"folder\"\n"},
    };
    // Every case runs against the same folder, so the check after the loop covers them all, the
    // usage errors as well as --help and --version.
    for (const Case &c : cases) {
        ProgramRun run = Ti86(c.args, dir.Path());
        std::string shown = c.args[0];
        EXPECT_EQ(run.status, c.status) << shown;
        // Only the start is compared, so the version case holds whatever number follows
        // "tarvik-ti86 ". For a usage error outStart is empty and this compares nothing, which is
        // why standard output is checked again below.
        EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << shown;
        if (c.status == 0) {
            EXPECT_EQ(run.err, "") << shown;
        } else {
            EXPECT_EQ(run.out, "") << shown;
            EXPECT_EQ(run.err, c.err + Usage + "Try 'tarvik-ti86 --help' for more.\n") << shown;
        }
    }
    EXPECT_TRUE(fs::is_empty(dir.Path())) << "nothing made for --help";
}

// The options' "=" forms, as getopt takes them: the folder it is given is the one it seeds.
TEST(Ti86Options, TakesValuesAfterAnEqualsSign) {
    testsupport::TempDir dir;
    fs::path folder = dir.Path() / "calc";
    testsupport::RunOptions options;
    // Left alone the program keeps running, so it is signalled once lcd.bin is in the folder. That
    // file also proves that the value after "=" was used as the folder.
    options.signalWhen = [&] { return fs::exists(folder / "lcd.bin"); };
    options.signal = SIGTERM;
    // An empty --faults= counts as a value given, unlike a bare --folder, which is an error. A bit
    // time of 0 is accepted where -1 is refused.
    ProgramRun run = testsupport::RunProgram(
        TARVIK_TI86_PROGRAM, {"--folder=" + folder.string(), "--bit-us=0", "--faults="}, dir.Path(),
        {}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    // Searching back from position 0 can only match at the very start, so any output ahead of the
    // terminal's path fails here.
    EXPECT_EQ(run.out.rfind("/dev/pts/", 0), 0u) << run.out;
}

// As the window says it: a folder that cannot keep the memory is named, with why, before the
// terminal's path is printed.
TEST(Ti86Folder, AFolderThatCannotKeepItsMemoryIsSaidOnStandardError) {
    testsupport::TempDir dir;
    // The temporary stream closes at the end of this statement, so the plain file is complete
    // before any program starts.
    std::ofstream(dir.Path() / "plain") << "not a folder";
    fs::path readOnly = dir.Path() / "read-only";
    fs::create_directories(readOnly);
    // Without the write bit the folder can still be listed and entered, but no file can be made in
    // it.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    // An empty problem means that nothing at all may be said on standard error.
    struct Case {
        fs::path folder;
        std::string problem;
    } cases[] = {
        {"/proc/tarvik-ti86", "cannot create /proc/tarvik-ti86: No such file or directory"},
        {dir.Path() / "plain",
         "cannot write " + (dir.Path() / "plain" / "lcd.bin").string() + ": Not a directory"},
        {readOnly, "cannot write " + readOnly.string() + ": Permission denied"},
        {dir.Path() / "good", ""},
    };
    for (const Case &c : cases) {
        if (c.folder == readOnly && geteuid() == 0) continue; // root may write it
        FarTi86 ti86(c.folder.string());
        // Even with a folder it cannot use, the program must still offer its terminal: the
        // complaint is a warning and not a reason to stop.
        ASSERT_NE(ti86.Path(), "") << c.folder;
        std::string said = c.problem.empty()
                               ? ""
                               : "tarvik-ti86: its memory will not be kept: " + c.problem +
                                     "; what it is sent is gone when it ends\n";
        // Reading the errors once is enough, because the line is written before the path that the
        // check above has already seen.
        EXPECT_EQ(ti86.Errors(), said) << c.folder;
        EXPECT_TRUE(ti86.Stop(SIGTERM));
    }
}

// Only bogus may be named. The word after it, absent, is understood and draws no line, and the
// terminal still opens.
TEST(Ti86Faults, AWordItDoesNotUnderstandIsSaidAsItsOwn) {
    testsupport::TempDir dir;
    FarTi86 ti86(dir.Str(), "bogus,absent");
    ASSERT_NE(ti86.Path(), "");
    EXPECT_EQ(ti86.Errors(), "tarvik-ti86: calculator fault not understood: bogus\n");
}

TEST(Ti86Folder, AFileLargerThanTheCalculatorIsLeftOutWithALine) {
    testsupport::TempDir dir;
    // The file has to exist before resize_file can stretch it, so it is first created empty.
    std::ofstream(dir.Path() / "HUGE.86p").close();
    // 2 shifted left by 30 is 2147483648, the size in the message below. The cast comes first
    // because that value does not fit a 32-bit int.
    fs::resize_file(dir.Path() / "HUGE.86p", uintmax_t(2) << 30); // sparse
    FarTi86 ti86(dir.Str());
    ASSERT_NE(ti86.Path(), "");
    EXPECT_EQ(ti86.Errors(), "tarvik-ti86: leaves out " + (dir.Path() / "HUGE.86p").string() +
                                 ": 2147483648 bytes, more than a TI-86 holds\n");
}

} // namespace
