// Installation into a temporary root: each file where it belongs, and the programs run from there.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, which then fails the checks on the text it
// should hold.
std::string Text(const fs::path &file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the unpacked text in pieces of up to 4096 bytes. gzread returns 0 at the end and -1 on an
// error, and either ends the loop, so a damaged file gives what came before the damage and one
// that cannot be opened gives an empty string.
std::string Gunzipped(const fs::path &file) {
    std::string text;
    if (gzFile in = gzopen(file.c_str(), "rb")) {
        char buffer[4096];
        for (int n; (n = gzread(in, buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        gzclose(in);
    }
    return text;
}

// Where the udev rule goes for an install into prefix: the folder configured, else under the
// prefix, but for a system install into /usr, where a package's rules go.
fs::path UdevRule(const fs::path &prefix) {
    // The macro is a string literal, so its first character is zero just when no folder was
    // configured. With none, /usr gives /lib/udev/rules.d and /usr/local gives
    // /usr/local/lib/udev/rules.d.
    fs::path udev = *TARVIK_UDEV_DIR   ? fs::path(TARVIK_UDEV_DIR)
                    : prefix == "/usr" ? fs::path("/lib/udev")
                                       : prefix / "lib/udev";
    return udev / "rules.d/60-tarvik-silverlink.rules";
}

struct InstallTest : ::testing::Test {
    testsupport::TempDir root;
    // relative_path drops the leading slash; joined with an absolute path, operator/ would discard
    // the root. With a root of /tmp/r and a prefix of /usr/local this is /tmp/r/usr/local. It
    // reads root, so it must be declared after it.
    fs::path prefix = root.Path() / fs::path(TARVIK_PREFIX).relative_path();

    void SetUp() override {
        // CMake puts DESTDIR before each absolute destination, so the configured prefix is kept
        // and the tree still lands under root. A failed assertion here keeps the test body from
        // running.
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
        prefix / "share/man/man1/tarvik.1.gz",
        prefix / "share/man/man1/tarvik-headless.1.gz",
        prefix / "share/man/man1/tarvik-ti86.1.gz",
        prefix / "share/doc/tarvik/copyright",
        prefix / "share/doc/tarvik/changelog.gz",
        prefix / "share/lintian/overrides/tarvik",
        root.Path() / UdevRule(TARVIK_PREFIX).relative_path(),
    };
    // Directory iteration has no fixed order, so both lists are sorted. Comparing them whole makes
    // an extra file fail as a missing one does.
    std::sort(expected.begin(), expected.end());
    std::vector<fs::path> installed;
    for (const auto &entry : fs::recursive_directory_iterator(root.Path()))
        if (!entry.is_directory()) installed.push_back(entry.path());
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(expected, installed);
}

TEST_F(InstallTest, TheMenuEntryStartsTheWindowWithItsIcon) {
    std::string entry = Text(prefix / "share/applications/tarvik.desktop");
    // The newlines at both ends make this match a whole line: Exec=tarvik-headless would not pass.
    EXPECT_NE(std::string::npos, entry.find("\nExec=tarvik\n"));
    EXPECT_NE(std::string::npos, entry.find("\nIcon=tarvik\n"));
    EXPECT_NE(std::string::npos, entry.find("\nTerminal=false\n"));
    // The freedesktop menu's main categories: an entry belongs in one.
    const std::vector<std::string> main{
        "AudioVideo", "Audio",  "Video",   "Development", "Education", "Game",   "Graphics",
        "Network",    "Office", "Science", "Settings",    "System",    "Utility"};
    size_t start = entry.find("\nCategories=");
    ASSERT_NE(std::string::npos, start);
    // The key with its leading newline is 12 characters. For "\nCategories=Education;\n" at 0 the
    // next newline is at 22, so 22 - 0 - 12 = 10 characters are taken: "Education;".
    std::istringstream categories(
        entry.substr(start + 12, entry.find('\n', start + 1) - start - 12));
    int mains = 0;
    // Additional categories that are not in the list count 0, so they may stand beside the main
    // one.
    for (std::string category; std::getline(categories, category, ';');)
        mains += std::count(main.begin(), main.end(), category);
    EXPECT_EQ(1, mains) << entry;
}

TEST_F(InstallTest, TheManualPageCarriesTheVersion) {
    std::string page = Gunzipped(prefix / "share/man/man1/tarvik.1.gz");
    EXPECT_EQ(0u, page.find(".TH TARVIK 1"));
    EXPECT_EQ(std::string::npos, page.find("@PROJECT_VERSION@"));
    testsupport::ProgramRun version =
        testsupport::RunProgram((prefix / "bin/tarvik").string(), {"--version"}, root.Path(), {});
    EXPECT_EQ(0, version.status);
    // The program's output loses its final newline and is looked for in quotes, as the page's
    // heading gives it.
    EXPECT_NE(std::string::npos,
              page.find("\"" + version.out.substr(0, version.out.size() - 1) + "\""));
}

// What the loader is told of a program: its type, and the flags of its dynamic section.
struct Loading {
    bool positionIndependent = false, bindsNow = false, fortified = false;
};

Loading LoadingOf(const fs::path &program) {
    std::string bytes = Text(program);
    Loading loading;
    Elf64_Ehdr header;
    if (bytes.size() < sizeof header) return loading;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (size_t i = 0; i < header.e_phnum; i++) {
        Elf64_Phdr segment;
        size_t at = header.e_phoff + i * sizeof segment;
        if (at + sizeof segment > bytes.size()) break;
        std::memcpy(&segment, bytes.data() + at, sizeof segment);
        if (segment.p_type != PT_DYNAMIC) continue;
        size_t end = std::min<size_t>(segment.p_offset + segment.p_filesz, bytes.size());
        for (size_t d = segment.p_offset; d + sizeof(Elf64_Dyn) <= end; d += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + d, sizeof entry);
            if (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_BIND_NOW))
                loading.bindsNow = true;
            if (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_PIE))
                loading.positionIndependent = header.e_type == ET_DYN;
        }
    }
    // A fortified program calls the C library's checked functions, such as __fprintf_chk.
    loading.fortified = std::regex_search(bytes, std::regex("__[a-z]+_chk"));
    return loading;
}

// Built as Debian hardens a package: position-independent, bound at once, and (outside the
// sanitizers' build, which checks buffers its own way) with checked buffers.
TEST_F(InstallTest, TheProgramsAreHardened) {
    for (const char *name : {"tarvik", "tarvik-headless", "tarvik-ti86"}) {
        SCOPED_TRACE(name);
        Loading loading = LoadingOf(prefix / "bin" / name);
        EXPECT_TRUE(loading.positionIndependent);
        EXPECT_TRUE(loading.bindsNow);
#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE > 0
        EXPECT_TRUE(loading.fortified);
#endif
    }
}

// The package carries the licence whole, with who holds the copyright.
TEST_F(InstallTest, TheCopyrightFileCarriesTheLicence) {
    std::string licence = Text(fs::path(TARVIK_TREE) / "LICENSE");
    EXPECT_EQ(0u, licence.find("MIT License\n\nCopyright (c) 2026 the Tarvik developers\n"));
    EXPECT_NE(std::string::npos, Text(prefix / "share/doc/tarvik/copyright").find(licence));
}

// Its user's commands and its event lines, as the README gives them.
TEST_F(InstallTest, TheTi86ManualPageGivesItsCommandsAndEvents) {
    std::string page = Gunzipped(prefix / "share/man/man1/tarvik-ti86.1.gz");
    for (const char *mark :
         {".SH STANDARD INPUT\n", ".BI send \" NAME\" ...\n", ".B backup\n", ".B refuse\n",
          ".SH STANDARD OUTPUT\n", ".BI \"received \" NAME\n", ".BI \"sent \" NAME\n",
          ".BI \"skipped \" NAME\n", ".BI \"not taken \" NAME \" (\" WHY )\n", ".B restored\n",
          ".BI \"key \" NAME\n"})
        EXPECT_NE(std::string::npos, page.find(mark)) << mark;
}

// A build names no file it makes as one of its targets, which make would warn of each time.
TEST(InstallFiles, AreMadeWithoutACircularDependency) {
    testsupport::TempDir dir;
    for (const char *target : {"changelog", "manpages"}) {
        testsupport::ProgramRun build = testsupport::RunProgram(
            CMAKE_COMMAND, {"--build", TARVIK_BUILD_DIR, "--target", target}, dir.Path(), {});
        EXPECT_EQ(0, build.status) << build.err;
        EXPECT_EQ(std::string::npos, (build.out + build.err).find("Circular")) << build.err;
    }
}

// An ordinary user installs into a folder of their own, and nothing goes elsewhere.
TEST(InstallIntoAPrefix, PutsEveryFileUnderIt) {
    testsupport::TempDir dir;
    fs::path prefix = dir.Path() / "prefix";
    // An empty DESTDIR overrides one inherited from the environment, which would move the files
    // out of the prefix.
    testsupport::ProgramRun install = testsupport::RunProgram(
        CMAKE_COMMAND, {"--install", TARVIK_BUILD_DIR, "--prefix", prefix.string()}, dir.Path(),
        {{"DESTDIR", ""}});
    ASSERT_EQ(0, install.status) << install.out << install.err;
    std::istringstream said(install.out);
    int files = 0;
    for (std::string line; std::getline(said, line);) {
        size_t colon = line.find(": /");
        if (line.rfind("-- ", 0) != 0 || colon == std::string::npos) continue;
        // Skips the colon and the space but keeps the slash: "-- Installing: /tmp/p/bin/tarvik"
        // gives "/tmp/p/bin/tarvik".
        std::string path = line.substr(colon + 2);
        EXPECT_EQ(0u, path.rfind(prefix.string() + "/", 0)) << line;
        EXPECT_TRUE(fs::exists(path)) << path;
        ++files;
    }
    // As many as EachFileWhereItBelongs lists; a file added to the install changes both.
    EXPECT_EQ(12, files) << install.out;
    if (!*TARVIK_UDEV_DIR) {
        EXPECT_TRUE(fs::exists(UdevRule(prefix)));
    }
}

// As the README says, and as the wiring does it.
TEST_F(InstallTest, TheManualPagePutsVirtualOnTheFirstPortLeft) {
    std::string page = Gunzipped(prefix / "share/man/man1/tarvik.1.gz");
    EXPECT_NE(std::string::npos,
              page.find("\n.B virtual\n(the virtual TI-86 on the first port left),\n"));
}

} // namespace
