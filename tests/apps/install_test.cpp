// Installation into a temporary root: each file where it belongs, and the programs run from there.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Text(const fs::path &file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct InstallTest : ::testing::Test {
    testsupport::TempDir root;
    fs::path prefix = root.Path() / fs::path(TARVIK_PREFIX).relative_path();

    void SetUp() override {
        testsupport::ProgramRun install = testsupport::RunProgram(
            CMAKE_COMMAND, {"--install", TARVIK_BUILD_DIR}, root.Path(), {{"DESTDIR", root.Str()}});
        ASSERT_EQ(0, install.status) << install.out << install.err;
    }
};

TEST_F(InstallTest, EachFileWhereItBelongs) {
    std::vector<fs::path> expected{
        prefix / "bin/tarvik",
        prefix / "bin/tarvik-headless",
        prefix / "bin/tarvik-ti86",
        prefix / "share/applications/tarvik.desktop",
        prefix / "share/icons/hicolor/scalable/apps/tarvik.svg",
        prefix / "share/man/man1/tarvik.1",
        root.Path() / fs::path(TARVIK_UDEV_RULES_DIR).relative_path() /
            "60-tarvik-silverlink.rules",
    };
    std::sort(expected.begin(), expected.end());
    std::vector<fs::path> installed;
    for (const auto &entry : fs::recursive_directory_iterator(root.Path()))
        if (!entry.is_directory()) installed.push_back(entry.path());
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(expected, installed);
}

TEST_F(InstallTest, TheMenuEntryStartsTheWindowWithItsIcon) {
    std::string entry = Text(prefix / "share/applications/tarvik.desktop");
    EXPECT_NE(std::string::npos, entry.find("\nExec=tarvik\n"));
    EXPECT_NE(std::string::npos, entry.find("\nIcon=tarvik\n"));
    EXPECT_NE(std::string::npos, entry.find("\nTerminal=false\n"));
    // The freedesktop menu's main categories: an entry belongs in one.
    const std::vector<std::string> main{
        "AudioVideo", "Audio",  "Video",   "Development", "Education", "Game",   "Graphics",
        "Network",    "Office", "Science", "Settings",    "System",    "Utility"};
    size_t start = entry.find("\nCategories=");
    ASSERT_NE(std::string::npos, start);
    std::istringstream categories(
        entry.substr(start + 12, entry.find('\n', start + 1) - start - 12));
    int mains = 0;
    for (std::string category; std::getline(categories, category, ';');)
        mains += std::count(main.begin(), main.end(), category);
    EXPECT_EQ(1, mains) << entry;
}

TEST_F(InstallTest, TheManualPageCarriesTheVersion) {
    std::string page = Text(prefix / "share/man/man1/tarvik.1");
    EXPECT_EQ(0u, page.find(".TH TARVIK 1"));
    EXPECT_EQ(std::string::npos, page.find("@PROJECT_VERSION@"));
    testsupport::ProgramRun version =
        testsupport::RunProgram((prefix / "bin/tarvik").string(), {"--version"}, root.Path(), {});
    EXPECT_EQ(0, version.status);
    EXPECT_NE(std::string::npos,
              page.find("\"" + version.out.substr(0, version.out.size() - 1) + "\""));
}

// As the README says, and as the wiring does it.
TEST_F(InstallTest, TheManualPagePutsVirtualOnTheFirstPortLeft) {
    std::string page = Text(prefix / "share/man/man1/tarvik.1");
    EXPECT_NE(std::string::npos,
              page.find("\n.B virtual\n(the virtual TI-86 on the first port left),\n"));
}

} // namespace
