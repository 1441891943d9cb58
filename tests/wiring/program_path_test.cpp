// Where tarvik.ini is kept: beside the executable, or in the user's configuration folder when an
// installed program may not write beside itself.
#include "tests/support/temp_dir.h"
#include "wiring/program_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct StartPathTest : ::testing::Test {
    testsupport::TempDir dir;
    fs::path bin = dir.Path() / "bin", config = dir.Path() / "config";
    std::string program = (bin / "tarvik").string();
    std::string fallback = (config / "tarvik" / "tarvik").string();

    StartPathTest() { fs::create_directories(bin); }
    ~StartPathTest() { fs::permissions(bin, fs::perms::owner_all, fs::perm_options::add); }

    void ReadOnlyBin() { fs::permissions(bin, fs::perms::owner_write, fs::perm_options::remove); }
};

TEST_F(StartPathTest, AWritableFolderKeepsItBeside) {
    EXPECT_EQ(program, wiring::StartPath(program, config.string()));
    EXPECT_FALSE(fs::exists(config));
}

TEST_F(StartPathTest, AFolderNobodyMayWriteSendsItToTheConfigFolder) {
    std::string missing = (dir.Path() / "gone" / "tarvik").string();
    EXPECT_EQ(fallback, wiring::StartPath(missing, config.string()));
    EXPECT_TRUE(fs::is_directory(config / "tarvik"));
    EXPECT_EQ(missing, wiring::StartPath(missing, ""));
}

TEST_F(StartPathTest, AnInstalledProgramUsesTheConfigFolderUnlessOneIsBeside) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any folder";
    ReadOnlyBin();
    EXPECT_EQ(fallback, wiring::StartPath(program, config.string()));
    fs::permissions(bin, fs::perms::owner_write, fs::perm_options::add);
    dir.File("bin/tarvik.ini");
    ReadOnlyBin();
    EXPECT_EQ(program, wiring::StartPath(program, config.string()));
}

TEST(ConfigHome, FromTheEnvironment) {
    struct Case {
        const char *xdg, *home, *expected;
    };
    const char *savedXdg = std::getenv("XDG_CONFIG_HOME"), *savedHome = std::getenv("HOME");
    std::string keptXdg = savedXdg ? savedXdg : "", keptHome = savedHome ? savedHome : "";
    for (const Case &k :
         {Case{"/x/conf", "/home/u", "/x/conf"}, Case{nullptr, "/home/u", "/home/u/.config"},
          Case{"", "/home/u", "/home/u/.config"}, Case{"relative", "/home/u", "/home/u/.config"}}) {
        SCOPED_TRACE(k.xdg ? k.xdg : "(unset)");
        k.xdg ? setenv("XDG_CONFIG_HOME", k.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", k.home, 1);
        EXPECT_EQ(k.expected, wiring::ConfigHome());
    }
    savedXdg ? setenv("XDG_CONFIG_HOME", keptXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedHome ? setenv("HOME", keptHome.c_str(), 1) : unsetenv("HOME");
}

} // namespace
