// The PC's DOS file services over a Linux folder: drives, directories, searches, names and
// attributes.
#include "pc/dos.h"
#include "tests/support/disk_full.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// One row of the wildcard table; matches is the answer expected for the pair, and a failing row
// prints both strings.
struct MatchCase {
    const char *pattern, *name;
    bool matches;
};

// The rows pin rules that are easy to break: case is ignored, a star runs across dots, a question
// mark takes exactly one character, and "prgm.*" also matches a name without an extension. In
// "long*name.86p" the star takes "er_" of "longer_name.86p"; "*a*b" fails on "xxaxxbc" because the
// "c" is left over.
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

// The mode carries just the file type bits here; whether the entry may be written is passed
// separately, so permission bits play no part in the table.
struct AttrCase {
    const char *name;
    mode_t mode;
    bool writable;
    uint8_t attrib;
};

// A leading dot makes an entry Hidden, except for "." and "..". An unwritable directory does not
// become ReadOnly, and whatever is neither a regular file nor a directory comes out as System.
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
    // Both calls return 0 for a hit and nonzero when there is none, so a search without matches
    // skips the body and gives an empty list. The same hit goes back into FindNext, which gets
    // nothing else to continue from.
    for (int done = dos.FindFirst(pattern, mask, hit); !done; done = dos.FindNext(hit))
        names.push_back(hit.name);
    return names;
}

// Takes a copy, so the caller's order survives for checks on it. The sort is by byte, which puts
// "." before capitals and capitals before small letters: ".hidden", "README", "prgm.86p".
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Turns an absolute Linux path into the form GetCurDir reports, without drive letter or leading
// backslash: "/tmp/x" becomes "tmp\x" and "/" becomes "". The path must not be empty, or substr(1)
// throws.
std::string DosForm(const fs::path &path) {
    std::string dir = path.string().substr(1);
    std::replace(dir.begin(), dir.end(), '/', '\\');
    return dir;
}

// Drives count from 0 for A:, so 2 is C: and 3 is D:. A failed lookup is recorded as a test
// failure, but the caller still gets a string and carries on.
std::string CurDir(const pc::Dos &dos, int drive) {
    std::string dir;
    EXPECT_TRUE(dos.GetCurDir(drive, dir));
    return dir;
}

class DosTest : public ::testing::Test {
  protected:
    // Entering the folder comes last, once its contents stand. It moves the whole process, so
    // relative names and fs::current_path() in the tests start from the temporary folder. If it
    // fails, the ASSERT keeps the test body from running.
    void SetUp() override {
        tmp.Dir("sub/deeper");
        tmp.File("prgm.86p", 123);
        tmp.File("README");
        tmp.File(".hidden");
        tmp.Dir(".hdir");
        tmp.File("sub/inside.86s");
        ASSERT_EQ(dos.ChDir(tmp.Str()), 0);
    }
    // Members are destroyed in reverse order, so dos goes before the folder it works in.
    TempDir tmp;
    pc::Dos dos;
};

TEST_F(DosTest, StartsOnDriveCAtTheWorkingDirectory) {
    // Built after SetUp has moved the process, so it has to take up the temporary folder as its
    // directory on C:, not the place where the fixture's own dos began.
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
    // The rows form one walk: each starts where the row before it ended, so they cannot be
    // reordered. A failing step repeats the previous place, which shows that a refused change
    // moves nothing.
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
        // The root is reported as an empty string, since the form has no leading backslash.
        EXPECT_EQ(CurDir(dos, 2), step.where == "/" ? "" : DosForm(step.where)) << step.path;
    }
}

TEST_F(DosTest, SearchReturnsSpecialEntriesOnlyForTheirMaskBits) {
    using namespace pc::attr;
    EXPECT_EQ(Sorted(Find(dos, "*.*", 0)), (std::vector<std::string>{"README", "prgm.86p"}));
    // Kept unsorted at first, because the two dot entries must come at the front; the size check
    // guards the indexing below.
    std::vector<std::string> withDirs = Find(dos, "*.*", Directory);
    ASSERT_GE(withDirs.size(), 2u);
    EXPECT_EQ(withDirs[0], ".");
    EXPECT_EQ(withDirs[1], "..");
    EXPECT_EQ(Sorted(withDirs), (std::vector<std::string>{".", "..", "README", "prgm.86p", "sub"}));
    EXPECT_EQ(
        Sorted(Find(dos, "*.*", Directory | Hidden)),
        (std::vector<std::string>{".", "..", ".hdir", ".hidden", "README", "prgm.86p", "sub"}));
    // ReadOnly and Archive in the mask do not filter: the file is found although it is not
    // read-only.
    EXPECT_EQ(Find(dos, "*.86P", ReadOnly | Archive), (std::vector<std::string>{"prgm.86p"}));
    // The directory part of the pattern says where to look; the hit carries the bare name without
    // it.
    EXPECT_EQ(Find(dos, "sub\\*.86?", 0), (std::vector<std::string>{"inside.86s"}));
    EXPECT_TRUE(Find(dos, "*.86g", 0xFF).empty());
}

// Whatever order Linux keeps a directory in, a search finds the names in byte order after "."
// and "..", so a listing cut at its limit loses the last names, not ones picked at random.
TEST_F(DosTest, SearchFindsNamesInByteOrderAfterTheDotEntries) {
    std::vector<std::string> made;
    for (int i = 0; i < 60; ++i) {
        // 37 and 60 share no factor, so i * 37 % 60 takes each value from 0 to 59 once, in
        // scrambled order: f100, f137, f114 and so on. Adding 100 keeps three digits, so byte
        // order equals number order.
        std::string name = "f" + std::to_string((i * 37) % 60 + 100) + ".txt";
        tmp.File(name);
        made.push_back(name);
    }
    // "!" sorts before "." in bytes, so a plain sort of the whole listing would put this name
    // ahead of the dot entries. It shows that those two are placed first on their own account.
    tmp.File("!first");
    made.push_back("!first");
    // Leaves out the last element, "!first", which the pattern does not match.
    EXPECT_EQ(Find(dos, "f*.txt", 0),
              Sorted(std::vector<std::string>(made.begin(), made.end() - 1)));
    // The entries from SetUp join the list, except the two hidden ones, which the Directory mask
    // alone does not bring in.
    made.insert(made.end(), {"README", "prgm.86p", "sub"});
    std::vector<std::string> expected = {".", ".."};
    for (const std::string &name : Sorted(made))
        expected.push_back(name);
    EXPECT_EQ(Find(dos, "*.*", pc::attr::Directory), expected);
}

TEST_F(DosTest, SearchReportsSizeAndAttributes) {
    pc::FindData hit;
    // The search ignores case but reports the name as it is stored on disk.
    ASSERT_EQ(dos.FindFirst("PRGM.86P", 0, hit), 0);
    EXPECT_EQ(hit.name, "prgm.86p");
    EXPECT_EQ(hit.size, 123u);
    EXPECT_EQ(hit.attrib, pc::attr::Archive);
    EXPECT_EQ(dos.FindNext(hit), -1);
}

TEST_F(DosTest, UnwritableFileIsReadOnly) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
    // Takes the write bit from the owner too, so the user running the test cannot write the file.
    chmod((tmp.Path() / "README").c_str(), 0444);
    pc::FindData hit;
    ASSERT_EQ(dos.FindFirst("README", 0, hit), 0);
    EXPECT_EQ(hit.attrib, pc::attr::Archive | pc::attr::ReadOnly);
}

TEST_F(DosTest, DriveRootListsNoDotEntries) {
    // The folder becomes the root of D:. It has a parent on Linux, but as a drive's root it must
    // list neither dot entry.
    dos.Mount(3, tmp.Str());
    dos.SetDisk(3);
    std::vector<std::string> names = Find(dos, "*.*", pc::attr::Directory);
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"README", "prgm.86p", "sub"}));
    // Changes the directory of C: while D: is current; SetDisk then makes it the one searched. Its
    // contents depend on the computer, so the loop checks just that the dot entries are absent.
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
    // Coming back to C: must also bring the process back to the directory C: had kept.
    dos.SetDisk(2);
    EXPECT_EQ(CurDir(dos, 2), DosForm(tmp.Path()));
    EXPECT_EQ(fs::current_path(), tmp.Path());
    dos.SetDisk(0); // no such drive
    EXPECT_EQ(dos.GetDisk(), 2);
}

TEST_F(DosTest, SetDiskClimbsOutOfARemovedDirectory) {
    ASSERT_EQ(dos.ChDir("sub\\deeper"), 0);
    // Removes two levels at once, so the current directory and its parent are both gone. SetDisk
    // on the same drive has to climb to the nearest folder that still exists.
    fs::remove_all(tmp.Path() / "sub");
    dos.SetDisk(2);
    EXPECT_EQ(CurDir(dos, 2), DosForm(tmp.Path()));
}

TEST_F(DosTest, MkDirRmDirUnlink) {
    struct Call {
        // A pointer to member lets three operations share one table. The rows run in order and
        // build on each other: "new" is made, refused a second time, removed, and then missing.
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
    // The refused RmDir and Unlink on "sub" must have taken nothing from inside it.
    EXPECT_TRUE(tmp.Exists("sub/deeper"));
    EXPECT_FALSE(tmp.Exists("sub/inside.86s"));
}

TEST_F(DosTest, TrueNameIsWhereAPathLeads) {
    // TrueName answers for files that do not exist yet. "c:x.bmp" starts from the current
    // directory of C:, while "C:\x.bmp" starts from its root, which is the Linux root. An unknown
    // drive or a path without a file name gives an empty string.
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

// A name DOS would read as a path is listed by a form it reads as that one file; deleting or
// opening it by that form reaches that file and no other.
TEST_F(DosTest, NamesThatReadAsPathsGoByADosForm) {
    tmp.File("sub\\inside.86s", 1); // "sub\inside.86s" would be sub/inside.86s
    tmp.File("c:inside.86s", 2);
    tmp.File("x_y.86p", 3); // a real name holds the plain form...
    tmp.File("X:y.86p", 4); // ...so these two get further ones, in byte order
    tmp.File("x\\y.86p", 5);
    // Names are compared without case, so the plain form "X_y.86p" of "X:y.86p" clashes with the
    // real "x_y.86p". "X" sorts before "x", so "X:y.86p" gets ~1 and "x\y.86p" gets ~2.
    EXPECT_EQ(Sorted(Find(dos, "*.*", 0)),
              (std::vector<std::string>{"README", "X_y~1.86p", "c_inside.86s", "prgm.86p",
                                        "sub_inside.86s", "x_y.86p", "x_y~2.86p"}));
    const struct {
        const char *dosName, *file;
    } cases[] = {{"sub_inside.86s", "sub\\inside.86s"},
                 {"C_INSIDE.86S", "c:inside.86s"},
                 {"x_y~2.86p", "x\\y.86p"},
                 {"x_y~1.86P", "X:y.86p"},
                 {"x_y.86p", "x_y.86p"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.dosName);
        // The listed form leads back to the real Linux name, backslash or colon included, and its
        // case may differ too.
        EXPECT_EQ(dos.TrueName(k.dosName), (tmp.Path() / k.file).string());
        std::FILE *file = dos.OpenRegular(k.dosName);
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    EXPECT_EQ(dos.Unlink("sub_inside.86s"), 0);
    EXPECT_FALSE(tmp.Exists("sub\\inside.86s"));
    EXPECT_TRUE(tmp.Exists("sub/inside.86s"));
    EXPECT_EQ(dos.Unlink("x_y~2.86p"), 0);
    EXPECT_FALSE(tmp.Exists("x\\y.86p"));
    EXPECT_TRUE(tmp.Exists("x_y.86p"));
    EXPECT_TRUE(tmp.Exists("X:y.86p"));
}

// One file of a name whatever its case, as on DOS; the name is never a pattern.
TEST_F(DosTest, AFileIsFoundByItsNameInAnyCase) {
    tmp.File("Deep/Upper.86p");
    EXPECT_TRUE(dos.FileExists("PRGM.86P"));
    EXPECT_EQ(dos.TrueName("PRGM.86P"), (tmp.Path() / "prgm.86p").string());
    // Case is ignored in the directory part as well as in the file name.
    EXPECT_EQ(dos.TrueName("deep\\upper.86p"), (tmp.Path() / "Deep/Upper.86p").string());
    // With no file to match, the name keeps the spelling it was given.
    EXPECT_EQ(dos.TrueName("new.86p"), (tmp.Path() / "new.86p").string());
    EXPECT_TRUE(dos.FileExists(".HIDDEN"));
    EXPECT_FALSE(dos.FileExists("*.86p"));
    EXPECT_FALSE(dos.FileExists("prgm.86?"));
    EXPECT_FALSE(dos.FileExists("DEEP")) << "a directory";
    // The link itself exists, but what it leads to does not, and that decides the answer.
    fs::create_symlink("nowhere", tmp.Path() / "dangling.86p");
    EXPECT_FALSE(dos.FileExists("dangling.86p"));
    EXPECT_EQ(dos.Unlink("Prgm.86P"), 0);
    EXPECT_FALSE(tmp.Exists("prgm.86p"));
    // Now a file really has this name, so the lookup that failed above succeeds, with the star
    // taken as an ordinary character.
    tmp.File("*.86p");
    EXPECT_TRUE(dos.FileExists("*.86P"));
}

TEST_F(DosTest, LongNamesAreKeptWhole) {
    // Longer than eight characters and with spaces in it, so any cutting to the classic 8.3 form
    // would show in the listing or make the Unlink miss.
    const std::string name = "a rather long file name.86p";
    tmp.File(name);
    EXPECT_EQ(Sorted(Find(dos, "*.86p", 0)), (std::vector<std::string>{name, "prgm.86p"}));
    EXPECT_EQ(dos.Unlink(name), 0);
}

// Writing a file whole: the new content replaces the old one only when kept.
class WholeFileTest : public DosTest {
  protected:
    std::string Read(const std::string &relative) const {
        // A file that cannot be opened reads as empty, so a missing one fails a comparison with
        // any expected text.
        std::ifstream in(tmp.Path() / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Put(const std::string &relative, const std::string &text) const {
        // Goes around Dos to set the scene. The stream is a temporary, so the file is flushed and
        // closed by the end of the statement.
        std::ofstream(tmp.Path() / relative, std::ios::binary) << text;
    }
    // Writes text whole to the DOS path name; whether it was kept.
    bool Write(const std::string &name, const std::string &text) {
        // A stream from CreateWhole is ended by KeepWhole or DropWhole, not by fclose as one from
        // OpenRegular is.
        std::FILE *file = dos.CreateWhole(name);
        if (!file) return false;
        std::fputs(text.c_str(), file);
        return dos.KeepWhole(file);
    }
    // Looks in the top folder alone, not in "sub". The order of the names is unspecified, so
    // compare with at most one name or sort first.
    std::vector<std::string> Hidden() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(tmp.Path()))
            if (entry.path().filename().string().ends_with(".part"))
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(WholeFileTest, TheOldFileKeepsItsModeAndTheNewOneGetsTheUsual) {
    Put("secret.86p", "old");
    ASSERT_EQ(chmod((tmp.Path() / "secret.86p").c_str(), 0600), 0);
    ASSERT_TRUE(Write("secret.86p", "new"));
    EXPECT_EQ(Read("secret.86p"), "new");
    EXPECT_EQ(fs::status(tmp.Path() / "secret.86p").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    // The umask can be read only by setting it, so it is set and put back at once. With a mask of
    // 022, the new file's expected mode is 0666 & ~022 = 0644.
    mode_t mask = umask(022);
    umask(mask);
    ASSERT_TRUE(Write("fresh.86p", "new"));
    struct stat st;
    ASSERT_EQ(stat((tmp.Path() / "fresh.86p").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// A link stays a link and what it leads to gets the content; a hard link is not split.
TEST_F(WholeFileTest, LinksStayAsTheyWere) {
    Put("sub/target.86p", "old");
    fs::create_symlink("sub/target.86p", tmp.Path() / "relative.86p");
    // Two links in a row, the first absolute and the second relative, so the whole chain must be
    // followed to reach the target.
    fs::create_symlink(tmp.Path() / "relative.86p", tmp.Path() / "chain.86p");
    // The target does not exist yet; writing through the link has to create it and leave the link
    // in place.
    fs::create_symlink("sub/new.86p", tmp.Path() / "dangling.86p");
    Put("hard.86p", "old");
    fs::create_hard_link(tmp.Path() / "hard.86p", tmp.Path() / "sub/other.86p");

    ASSERT_TRUE(Write("relative.86p", "one"));
    EXPECT_TRUE(fs::is_symlink(tmp.Path() / "relative.86p"));
    EXPECT_EQ(Read("sub/target.86p"), "one");
    ASSERT_TRUE(Write("CHAIN.86P", "two"));
    EXPECT_TRUE(fs::is_symlink(tmp.Path() / "chain.86p"));
    EXPECT_EQ(Read("sub/target.86p"), "two");
    ASSERT_TRUE(Write("dangling.86p", "three"));
    EXPECT_TRUE(fs::is_symlink(tmp.Path() / "dangling.86p"));
    EXPECT_EQ(Read("sub/new.86p"), "three");
    ASSERT_TRUE(Write("hard.86p", "a longer text"));
    // Renaming a new file over this name would leave a count of 1 and the old text under the other
    // name.
    EXPECT_EQ(fs::hard_link_count(tmp.Path() / "hard.86p"), 2u);
    EXPECT_EQ(Read("sub/other.86p"), "a longer text");
    // Shorter than the text before it, so this shows that the old tail is cut off when the file is
    // rewritten.
    ASSERT_TRUE(Write("hard.86p", "x"));
    EXPECT_EQ(Read("sub/other.86p"), "x");
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
}

// A hard-linked file is rewritten in place only once the disk has room for all of the new
// content: a full disk leaves the old content whole, not the new over part of it.
TEST_F(WholeFileTest, AFullDiskLeavesAHardLinkedFileAsItWas) {
    Put("hard.86p", "old");
    fs::create_hard_link(tmp.Path() / "hard.86p", tmp.Path() / "other.86p");
    std::FILE *file = dos.CreateWhole("hard.86p");
    ASSERT_NE(file, nullptr);
    std::fputs("a text longer than the disk has room for", file);
    // Pushes the text out while there is still room, so that the failure below comes from
    // KeepWhole and not from a late flush of the stream.
    ASSERT_EQ(std::fflush(file), 0);
    {
        testsupport::DiskFull full; // room for the old text, not for the new
        EXPECT_FALSE(dos.KeepWhole(file));
    }
    EXPECT_EQ(Read("other.86p"), "old");
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
}

// The hidden file beside the target is made fresh: nothing planted in its place is followed.
TEST_F(WholeFileTest, WhatStandsInThePlaceOfTheHiddenFileIsNotFollowed) {
    Put("victim", "keep");
    // The hidden file is named after the target, with a dot before and ".part" after, so this link
    // stands exactly where it will be made. Writing through it would overwrite "victim".
    fs::create_symlink("victim", tmp.Path() / ".MAZE.86p.part");
    // A leftover regular file under the hidden name must not stop the next write of the same
    // target.
    Put(".OLD.86p.part", "an older one of ours");
    ASSERT_TRUE(Write("MAZE.86p", "maze"));
    EXPECT_EQ(Read("victim"), "keep");
    EXPECT_EQ(Read("MAZE.86p"), "maze");
    ASSERT_TRUE(Write("OLD.86p", "old"));
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
}

TEST_F(WholeFileTest, ADroppedFileLeavesTheOldOneAndNothingBeside) {
    Put("x.86n", "old");
    std::FILE *file = dos.CreateWhole("x.86n");
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    // Until it is kept, the new text lives in this file beside the target, and "x.86n" still holds
    // the old text.
    EXPECT_EQ(Hidden(), std::vector<std::string>{".x.86n.part"});
    dos.DropWhole(file);
    EXPECT_EQ(Read("x.86n"), "old");
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
}

// A signal handler's removal of the file being written, and nothing else.
TEST_F(WholeFileTest, TheUnfinishedFileCanBeRemovedAtAnyMoment) {
    Put("x.86n", "old");
    std::FILE *file = dos.CreateWhole("x.86n");
    ASSERT_NE(file, nullptr);
    // Takes no argument, so it has to know by itself which file is being written.
    pc::RemoveUnfinishedFile();
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
    // The stream is still open after the removal and must still be ended; KeepWhole does that,
    // reports the loss and leaves the target alone.
    EXPECT_FALSE(dos.KeepWhole(file)) << "its file is gone";
    EXPECT_EQ(Read("x.86n"), "old");
    // Once the write has ended, nothing is remembered as unfinished, so a second call must spare a
    // file that merely has the same name.
    Put(".x.86n.part", "not ours any more");
    pc::RemoveUnfinishedFile();
    EXPECT_EQ(Hidden(), std::vector<std::string>{".x.86n.part"});
}

TEST_F(WholeFileTest, WhatCannotBeWrittenIsNotOpened) {
    EXPECT_EQ(dos.CreateWhole("sub"), nullptr) << "a directory";
    EXPECT_EQ(dos.CreateWhole("none\\x.86p"), nullptr) << "no such directory";
    // A link to itself never reaches a target; the open must give up on it and leave no hidden
    // file behind.
    fs::create_symlink("loop", tmp.Path() / "loop");
    EXPECT_EQ(dos.CreateWhole("loop"), nullptr);
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
}

TEST_F(WholeFileTest, OnlyARegularFileIsOpenedToRead) {
    // Opening a FIFO to read normally blocks until a writer comes, so a mistake here would show as
    // a hanging test, not as a failed check.
    ASSERT_EQ(mkfifo((tmp.Path() / "fifo.86p").c_str(), 0600), 0);
    EXPECT_EQ(dos.OpenRegular("fifo.86p"), nullptr) << "without waiting for a writer";
    EXPECT_EQ(dos.OpenRegular("sub"), nullptr);
    EXPECT_EQ(dos.OpenRegular("missing.86p"), nullptr);
    std::FILE *file = dos.OpenRegular("PRGM.86P");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

} // namespace
