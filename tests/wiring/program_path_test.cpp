// Where tarvik.ini is kept: beside the executable, or in the user's configuration folder when an
// installed program may not write beside itself.
#include "tests/support/temp_dir.h"
#include "wiring/program_path.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Members are initialised in declaration order, so dir must stay first: the paths below are built
// from it. Only bin is created; config starts out absent.
struct StartPathTest : ::testing::Test {
    testsupport::TempDir dir;
    fs::path bin = dir.Path() / "bin", config = dir.Path() / "config";
    std::string program = (bin / "tarvik").string();
    std::string fallback = (config / "tarvik" / "tarvik").string();

    StartPathTest() { fs::create_directories(bin); }
    // Gives back the write permission ReadOnlyBin took, before dir is destroyed: entries can't be
    // removed from a folder the user may not write.
    ~StartPathTest() { fs::permissions(bin, fs::perms::owner_all, fs::perm_options::add); }

    void ReadOnlyBin() { fs::permissions(bin, fs::perms::owner_write, fs::perm_options::remove); }
};

TEST_F(StartPathTest, AWritableFolderKeepsItBeside) {
    EXPECT_EQ(program, wiring::StartPath(program, config.string()));
    // Choosing the program's own folder must not create the other one as a side effect.
    EXPECT_FALSE(fs::exists(config));
}

TEST_F(StartPathTest, AFolderNobodyMayWriteSendsItToTheConfigFolder) {
    // The parent folder is never created, so this case holds even for root.
    std::string missing = (dir.Path() / "gone" / "tarvik").string();
    EXPECT_EQ(fallback, wiring::StartPath(missing, config.string()));
    EXPECT_TRUE(fs::is_directory(config / "tarvik"));
    EXPECT_EQ(missing, wiring::StartPath(missing, ""));
}

// As root runs it too, who may write its folder: no tarvik.ini is left in /usr/bin.
TEST_F(StartPathTest, AnInstalledProgramKeepsItInTheConfigFolderWhoeverRunsIt) {
    dir.File("share/applications/tarvik.desktop");
    EXPECT_EQ(fallback, wiring::StartPath(program, config.string()));
    dir.File("bin/tarvik.ini");
    EXPECT_EQ(program, wiring::StartPath(program, config.string())) << "one beside it wins";
}

TEST_F(StartPathTest, AFolderItMayNotWriteUsesTheConfigFolderUnlessOneIsBeside) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any folder";
    ReadOnlyBin();
    EXPECT_EQ(fallback, wiring::StartPath(program, config.string()));
    fs::permissions(bin, fs::perms::owner_write, fs::perm_options::add);
    dir.File("bin/tarvik.ini");
    ReadOnlyBin();
    EXPECT_EQ(program, wiring::StartPath(program, config.string()));
}

} // namespace
