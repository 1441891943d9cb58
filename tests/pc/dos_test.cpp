#include "pc/dos.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

struct MatchCase {
    const char *pattern, *name;
    bool matches;
};

TEST(WildcardMatch, FollowsDos) {
    const MatchCase cases[] = {
        {"*.*", "prgm.86p", true},
        {"*.*", "README", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*.86P", "prgm.86p", true},
        {"*.86p", "PRGM.86P", true},
        {"*.86p", "prgm.86g", false},
        {"*.86?", "group.86g", true},
        {"?.86p", "ab.86p", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*", "anything.at.all", true},
        {"prgm.*", "prgm", true},
        {"prgm.*", "prgmx", false},
        {"*.86p", "a.86p.bak", false},
        {"*a*b", "xxaxxb", true},
        {"*a*b", "xxaxxbc", false},
        {"long*name.86p", "longer_name.86p", true},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(pc::WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

struct AttrCase {
    const char *name;
    mode_t mode;
    bool writable;
    uint8_t attrib;
};

TEST(Attributes, MapLinuxEntries) {
    using namespace pc::attr;
    const AttrCase cases[] = {
        {"prgm.86p", S_IFREG, true, Archive},
        {"prgm.86p", S_IFREG, false, Archive | ReadOnly},
        {".profile", S_IFREG, true, Archive | Hidden},
        {"ti", S_IFDIR, true, Directory},
        {"ti", S_IFDIR, false, Directory},
        {".git", S_IFDIR, true, Directory | Hidden},
        {".", S_IFDIR, true, Directory},
        {"..", S_IFDIR, true, Directory},
        {"fifo", S_IFIFO, true, System},
        {"tty0", S_IFCHR, true, System},
    };
    for (const AttrCase &c : cases)
        EXPECT_EQ(pc::Attributes(c.name, c.mode, c.writable), c.attrib) << c.name;
}

// The names a search finds, in the order it finds them.
std::vector<std::string> Find(pc::Dos &dos, const std::string &pattern, uint8_t mask) {
    std::vector<std::string> names;
    pc::FindData hit;
    for (int done = dos.FindFirst(pattern, mask, hit); !done; done = dos.FindNext(hit))
        names.push_back(hit.name);
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::string DosForm(const fs::path &path) {
    std::string dir = path.string().substr(1);
    std::replace(dir.begin(), dir.end(), '/', '\\');
    return dir;
}

std::string CurDir(const pc::Dos &dos, int drive) {
    std::string dir;
    EXPECT_TRUE(dos.GetCurDir(drive, dir));
    return dir;
}

class DosTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp.Dir("sub/deeper");
        tmp.File("prgm.86p", 123);
        tmp.File("README");
        tmp.File(".hidden");
        tmp.Dir(".hdir");
        tmp.File("sub/inside.86s");
        ASSERT_EQ(dos.ChDir(tmp.Str()), 0);
    }
    TempDir tmp;
    pc::Dos dos;
};

TEST_F(DosTest, StartsOnDriveCAtTheWorkingDirectory) {
    pc::Dos fresh;
    EXPECT_EQ(fresh.GetDisk(), 2);
    EXPECT_EQ(CurDir(fresh, 2), DosForm(fs::current_path()));
    std::string ignored;
    EXPECT_FALSE(fresh.GetCurDir(0, ignored)); // A: does not exist
}

TEST_F(DosTest, ChDirWalksRelativeAndAbsolutePathsAndTheWorkingDirectoryFollows) {
    struct Step {
        const char *path;
        int result;
        fs::path where;
    };
    const Step steps[] = {
        {"sub", 0, tmp.Path() / "sub"},
        {".", 0, tmp.Path() / "sub"},
        {"deeper\\..\\deeper", 0, tmp.Path() / "sub/deeper"},
        {"..", 0, tmp.Path() / "sub"},
        {"missing", -1, tmp.Path() / "sub"},
        {"inside.86s", -1, tmp.Path() / "sub"}, // a file is no directory
        {"C:..", 0, tmp.Path()},
        {"\\", 0, "/"},
        {"..", 0, "/"}, // the root has no parent
    };
    for (const Step &step : steps) {
        EXPECT_EQ(dos.ChDir(step.path), step.result) << step.path;
        EXPECT_EQ(fs::current_path(), step.where) << step.path;
        EXPECT_EQ(CurDir(dos, 2), step.where == "/" ? "" : DosForm(step.where)) << step.path;
    }
}

TEST_F(DosTest, SearchReturnsSpecialEntriesOnlyForTheirMaskBits) {
    using namespace pc::attr;
    EXPECT_EQ(Sorted(Find(dos, "*.*", 0)), (std::vector<std::string>{"README", "prgm.86p"}));
    std::vector<std::string> withDirs = Find(dos, "*.*", Directory);
    ASSERT_GE(withDirs.size(), 2u);
    EXPECT_EQ(withDirs[0], ".");
    EXPECT_EQ(withDirs[1], "..");
    EXPECT_EQ(Sorted(withDirs), (std::vector<std::string>{".", "..", "README", "prgm.86p", "sub"}));
    EXPECT_EQ(
        Sorted(Find(dos, "*.*", Directory | Hidden)),
        (std::vector<std::string>{".", "..", ".hdir", ".hidden", "README", "prgm.86p", "sub"}));
    EXPECT_EQ(Find(dos, "*.86P", ReadOnly | Archive), (std::vector<std::string>{"prgm.86p"}));
    EXPECT_EQ(Find(dos, "sub\\*.86?", 0), (std::vector<std::string>{"inside.86s"}));
    EXPECT_TRUE(Find(dos, "*.86g", 0xFF).empty());
}

// Whatever order Linux keeps a directory in, a search finds the names in byte order after "."
// and "..", so a listing cut at its limit loses the last names, not ones picked at random.
TEST_F(DosTest, SearchFindsNamesInByteOrderAfterTheDotEntries) {
    std::vector<std::string> made;
    for (int i = 0; i < 60; ++i) {
        std::string name = "f" + std::to_string((i * 37) % 60 + 100) + ".txt";
        tmp.File(name);
        made.push_back(name);
    }
    tmp.File("!first");
    made.push_back("!first");
    EXPECT_EQ(Find(dos, "f*.txt", 0),
              Sorted(std::vector<std::string>(made.begin(), made.end() - 1)));
    made.insert(made.end(), {"README", "prgm.86p", "sub"});
    std::vector<std::string> expected = {".", ".."};
    for (const std::string &name : Sorted(made))
        expected.push_back(name);
    EXPECT_EQ(Find(dos, "*.*", pc::attr::Directory), expected);
}

TEST_F(DosTest, SearchReportsSizeAndAttributes) {
    pc::FindData hit;
    ASSERT_EQ(dos.FindFirst("PRGM.86P", 0, hit), 0);
    EXPECT_EQ(hit.name, "prgm.86p");
    EXPECT_EQ(hit.size, 123u);
    EXPECT_EQ(hit.attrib, pc::attr::Archive);
    EXPECT_EQ(dos.FindNext(hit), -1);
}

TEST_F(DosTest, UnwritableFileIsReadOnly) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
    chmod((tmp.Path() / "README").c_str(), 0444);
    pc::FindData hit;
    ASSERT_EQ(dos.FindFirst("README", 0, hit), 0);
    EXPECT_EQ(hit.attrib, pc::attr::Archive | pc::attr::ReadOnly);
}

TEST_F(DosTest, DriveRootListsNoDotEntries) {
    dos.Mount(3, tmp.Str());
    dos.SetDisk(3);
    std::vector<std::string> names = Find(dos, "*.*", pc::attr::Directory);
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"README", "prgm.86p", "sub"}));
    ASSERT_EQ(dos.ChDir("C:\\"), 0);
    dos.SetDisk(2);
    for (const std::string &name : Find(dos, "*.*", pc::attr::Directory))
        EXPECT_TRUE(name != "." && name != "..");
}

TEST_F(DosTest, EachDriveKeepsItsOwnDirectory) {
    dos.Mount(3, tmp.Str());
    ASSERT_EQ(dos.ChDir("D:\\sub"), 0); // another drive: the working directory stays
    EXPECT_EQ(fs::current_path(), tmp.Path());
    dos.SetDisk(3);
    EXPECT_EQ(dos.GetDisk(), 3);
    EXPECT_EQ(CurDir(dos, 3), "sub");
    EXPECT_EQ(fs::current_path(), tmp.Path() / "sub");
    dos.SetDisk(2);
    EXPECT_EQ(CurDir(dos, 2), DosForm(tmp.Path()));
    EXPECT_EQ(fs::current_path(), tmp.Path());
    dos.SetDisk(0); // no such drive
    EXPECT_EQ(dos.GetDisk(), 2);
}

TEST_F(DosTest, SetDiskClimbsOutOfARemovedDirectory) {
    ASSERT_EQ(dos.ChDir("sub\\deeper"), 0);
    fs::remove_all(tmp.Path() / "sub");
    dos.SetDisk(2);
    EXPECT_EQ(CurDir(dos, 2), DosForm(tmp.Path()));
}

TEST_F(DosTest, MkDirRmDirUnlink) {
    struct Call {
        int (pc::Dos::*op)(const std::string &);
        const char *path;
        int result;
    };
    const Call calls[] = {
        {&pc::Dos::MkDir, "new", 0},
        {&pc::Dos::MkDir, "new", -1},    // exists
        {&pc::Dos::MkDir, "README", -1}, // a file of that name
        {&pc::Dos::MkDir, "", -1},
        {&pc::Dos::RmDir, "sub", -1}, // not empty
        {&pc::Dos::RmDir, ".", -1},
        {&pc::Dos::RmDir, "README", -1},
        {&pc::Dos::RmDir, "new", 0},
        {&pc::Dos::RmDir, "new", -1},
        {&pc::Dos::Unlink, "sub", -1}, // a directory
        {&pc::Dos::Unlink, "sub\\inside.86s", 0},
        {&pc::Dos::Unlink, "README", 0},
        {&pc::Dos::Unlink, "README", -1},
    };
    for (const Call &call : calls)
        EXPECT_EQ((dos.*call.op)(call.path), call.result) << call.path;
    EXPECT_FALSE(tmp.Exists("README"));
    EXPECT_TRUE(tmp.Exists("sub/deeper"));
    EXPECT_FALSE(tmp.Exists("sub/inside.86s"));
}

TEST_F(DosTest, TrueNameIsWhereAPathLeads) {
    const struct {
        const char *path;
        fs::path name; // empty: none
    } cases[] = {
        {"new.86p", tmp.Path() / "new.86p"},
        {"sub\\x.bmp", tmp.Path() / "sub/x.bmp"},
        {"sub/x.bmp", tmp.Path() / "sub/x.bmp"},
        {"c:x.bmp", tmp.Path() / "x.bmp"},
        {"C:\\x.bmp", "/x.bmp"},
        {".bmp", tmp.Path() / ".bmp"},
        {"q:x.bmp", ""},
        {"sub\\", ""},
    };
    for (const auto &k : cases)
        EXPECT_EQ(dos.TrueName(k.path), k.name.string()) << k.path;
}

TEST_F(DosTest, NamesThatReadAsPathsAreNotFound) {
    tmp.File("sub\\inside.86s"); // deleting it by name would delete sub/inside.86s
    tmp.File("c:inside.86s");
    EXPECT_EQ(Sorted(Find(dos, "*.*", 0)), (std::vector<std::string>{"README", "prgm.86p"}));
}

TEST_F(DosTest, LongNamesAreKeptWhole) {
    const std::string name = "a rather long file name.86p";
    tmp.File(name);
    EXPECT_EQ(Sorted(Find(dos, "*.86p", 0)), (std::vector<std::string>{name, "prgm.86p"}));
    EXPECT_EQ(dos.Unlink(name), 0);
}

} // namespace
