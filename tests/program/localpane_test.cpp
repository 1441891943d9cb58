// The PC pane: drives, folders and files in their order and colours, the pattern, the thumb
// and selecting with the mouse.
#include "state/state.h"
#include "tests/support/pane_rig.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

using testsupport::PaneRig;
using Names = std::vector<std::string>;

namespace {

// The same horizontal mouse position serves for each click below, since the tests vary only the
// row.
constexpr int PaneX = 100;

// What the program knows of the pane lies in globals: ReSearchLocal fills Local and NumLocal from
// the disk, ReDrawLocal paints them from LocalTop on. A test therefore makes its files before the
// search, and redraws after changing a global before it reads the screen.
class LocalPaneTest : public ::testing::Test {
  protected:
    // The listing after the drives.
    Names Listed() {
        // The search has to come first, as both the drive count and the names are read from the
        // list it builds.
        ReSearchLocal();
        return rig.LocalNames(rig.Drives());
    }
    // Numbering starts at 100 so that all names have three digits, up to the f409 that 310 files
    // reach. Byte order is then the order of creation, and the file at index i after the drives is
    // f(100 + i).
    void Files(int count) {
        for (int i = 0; i < count; i++)
            rig.tmp.File("f" + std::to_string(100 + i));
    }
    // Gives the first row of the bar that holds the two block characters, or 0 when there is none;
    // the bar starts at row 10, so 0 can't be mistaken for a place on it.
    int ThumbRow(int col) {
        for (int row = 10; row <= 19; row++)
            if (rig.Text(col, row, 2) == "\xDB\xDB") return row;
        return 0;
    }
    // Walks the whole list, drives and directories included, so a flag set on the wrong kind of
    // entry shows up too. The names come in list order, not in the order of the clicks.
    Names Selected() {
        Names names;
        for (int i = 0; i < NumLocal; i++)
            if (Local[i].Selected) names.push_back(Local[i].Name);
        return names;
    }

    PaneRig rig;
};

TEST_F(LocalPaneTest, DrivesComeFirstAndDrivesAreOnlyThere) {
    ReSearchLocal();
    int drives = rig.Drives();
    // Stops the test here if it fails, because the next lines read the first two entries.
    ASSERT_GE(drives, 2); // C: and D: at least
    EXPECT_STREQ(Local[0].Name, "[c]");
    EXPECT_STREQ(Local[1].Name, "[d]");
    EXPECT_EQ(Local[0].Type, 0);
    for (int i = drives; i < NumLocal; i++)
        EXPECT_NE(Local[i].Type, 0);
}

TEST_F(LocalPaneTest, RootListsDirectoriesThenFilesEachInByteOrder) {
    rig.tmp.Dir("b");
    rig.tmp.Dir("A");
    rig.tmp.Dir(".hidden");
    rig.tmp.File("z.86p", 3);
    rig.tmp.File("B.86p", 2);
    rig.tmp.File("a.86p", 1);
    rig.tmp.File(".profile");
    // Upper case sorts before lower within each group, B (42 hex) before a (61 hex), and the two
    // names that begin with a dot are left out.
    EXPECT_EQ(Listed(), (Names{"A", "b", "B.86p", "a.86p", "z.86p"}));
    // With A and b in front, first + 2 is B.86p with 2 bytes and first + 4 is z.86p with 3,
    // although z.86p was created first.
    int first = rig.Drives();
    EXPECT_EQ(Local[first].Type, 1);
    EXPECT_EQ(Local[first + 2].Type, 2);
    EXPECT_EQ(Local[first + 2].Size, 2u); // sizes travel with their names
    EXPECT_EQ(Local[first + 4].Size, 3u);
}

TEST_F(LocalPaneTest, SubdirectoryListsDotsFirst) {
    rig.tmp.Dir("sub/inner");
    rig.tmp.File("sub/x.86p");
    ASSERT_EQ(rig.machine.dos.ChDir("sub"), 0);
    EXPECT_EQ(Listed(), (Names{".", "..", "inner", "x.86p"}));
}

TEST_F(LocalPaneTest, FilesFollowThePatternDirectoriesDoNot) {
    rig.tmp.Dir("progs.bak");
    rig.tmp.File("prgm.86p");
    rig.tmp.File("notes.txt");
    // The pattern is in upper case and the file's extension in lower, so this also shows that case
    // doesn't matter in the match.
    strcpy(SearchPattern, "*.86P");
    EXPECT_EQ(Listed(), (Names{"progs.bak", "prgm.86p"}));
}

TEST_F(LocalPaneTest, OnlyFilesWithArchiveOrReadOnlyAreListed) {
    rig.tmp.File("prgm.86p");
    // If the pipe couldn't be made, the expected list would come out right without testing
    // anything, hence the assertion.
    ASSERT_EQ(mkfifo((rig.tmp.Path() / "pipe").c_str(), 0600), 0); // system, not archive
    EXPECT_EQ(Listed(), (Names{"prgm.86p"}));
}

// A name DOS would read as a path shows by a form it reads as that file, never as another's.
TEST_F(LocalPaneTest, NamesHoldingABackslashOrColonAreShownByTheirDosForm) {
    rig.tmp.File("a\\b.86p");
    rig.tmp.File("a_b.86p");
    rig.tmp.File("c:d.86p");
    // The backslash and the colon each become an underscore. a_b.86p already exists as a real
    // file, so the first gets ~1, while c_d.86p is free and needs no number. The dot sorts before
    // the tilde, which puts the real file first.
    EXPECT_EQ(Listed(), (Names{"a_b.86p", "a_b~1.86p", "c_d.86p"}));
}

TEST_F(LocalPaneTest, HoldsAt300Entries) {
    // Together with the drives this is more than the list can hold, so the search must stop at
    // MaxLocal and still leave a proper file in the last slot.
    Files(310);
    ReSearchLocal();
    EXPECT_EQ(NumLocal, MaxLocal);
    EXPECT_EQ(Local[MaxLocal - 1].Type, 2);
}

TEST_F(LocalPaneTest, PathLineShowsTheLast20Characters) {
    struct PathCase {
        std::string dir; // below D:\, so the path is 3 characters longer
        std::string shown;
    };
    const PathCase cases[] = {
        {"", "D:\\                 "},
        {"abcdefghijklmnopq", "D:\\abcdefghijklmnopq"},  // 20: whole
        {"abcdefghijklmnopqr", ":\\abcdefghijklmnopqr"}, // 21: from the second on
    };
    for (const PathCase &c : cases) {
        rig.tmp.Dir(c.dir);
        // The path is absolute because the round before left the program inside its own folder,
        // where a relative name would be looked up.
        ASSERT_EQ(rig.machine.dos.ChDir("D:\\" + c.dir), 0);
        ReSearchLocal();
        // Only the line on the screen is shortened; CurPath keeps the whole path.
        EXPECT_EQ(CurPath, "D:\\" + c.dir);
        EXPECT_EQ(rig.Text(11, 7, 20), c.shown);
        EXPECT_EQ(rig.Colour(11, 7), 3);
    }
}

TEST_F(LocalPaneTest, RowsShowNamesSizesAndColours) {
    rig.tmp.Dir("ti");
    rig.tmp.File("a_name_longer_than_13.86p", 5);
    rig.tmp.File("big", 1000000);
    rig.tmp.File("edge", 999999);
    ReSearchLocal();
    // After the drives come ti at d, the long name at d + 1, big at d + 2 and edge at d + 3; with
    // the list at its top, entry i is drawn in row 9 + i.
    int d = rig.Drives();
    Local[d + 2].Selected = 1; // "big"
    ReDrawLocal();
    struct RowCase {
        int row;
        std::string name, size;
        int colour;
    };
    // Colours are 4 for a drive, 3 for a directory, 8 for a file and 12 for a selected one; -1
    // skips the check on the empty row. The size field has six places: 999999 just fits, 1000000
    // doesn't and becomes "> 1M".
    const RowCase rows[] = {
        {9, "[c]          ", "      ", 4},      {9 + d, "ti           ", "      ", 3},
        {10 + d, "a_name_longer", "     5", 8}, {11 + d, "big          ", "  > 1M", 12},
        {12 + d, "edge         ", "999999", 8}, {13 + d, "             ", "      ", -1},
    };
    for (const RowCase &r : rows) {
        EXPECT_EQ(rig.Text(11, r.row, 13), r.name) << r.row;
        EXPECT_EQ(rig.Text(25, r.row, 6), r.size) << r.row;
        if (r.colour >= 0) {
            EXPECT_EQ(rig.Colour(11, r.row), r.colour) << r.row;
        }
    }
    EXPECT_STREQ(Local[d + 1].Name, "a_name_longer_than_13.86p"); // cut only on screen
}

TEST(ThumbPos, SinglePrecisionPositions) {
    struct ThumbCase {
        int16_t top, count, pos;
    };
    // The pane shows 12 rows, so the last top row is count - 12, and it must give 9, the lowest of
    // the ten places: 48 of 60, 18 of 30. With 13 entries one step goes straight from 0 to 9.
    // Lists of 12 or fewer stay at 0.
    const ThumbCase cases[] = {
        {0, 12, 0},  {0, 13, 0}, {1, 13, 9},  {35, 60, 7}, {48, 60, 9},
        {12, 30, 6}, {6, 30, 3}, {18, 30, 9}, {5, 5, 0},
    };
    for (const ThumbCase &c : cases)
        EXPECT_EQ(ThumbPos(c.top, c.count), c.pos) << c.top << "/" << c.count;
}

TEST_F(LocalPaneTest, ThumbMovesWithTheTopRow) {
    Files(60);
    ReSearchLocal();
    // The drives add to the 60 files, so the count is cut to a fixed 60 to make the thumb's place
    // independent of them: top row 35 of 60 gives position 7, which is row 10 + 7.
    NumLocal = 60;
    ReDrawLocal();
    EXPECT_EQ(ThumbRow(32), 10);
    EXPECT_EQ(LocalBox, 0);
    LocalTop = 35;
    ReDrawLocal();
    EXPECT_EQ(ThumbRow(32), 17);
    EXPECT_EQ(rig.Text(32, 10, 2), "  "); // the old place is cleared
    EXPECT_EQ(rig.Colour(32, 17), 8);
    EXPECT_EQ(rig.Text(11, 9, 4), std::string(Local[35].Name).substr(0, 4));
}

// Files deleted behind the program's back: the rebuilt list still ends on its last row, and
// the thumb stays on the bar.
TEST_F(LocalPaneTest, RebuildKeepsTheTopRowWithinTheList) {
    Files(30);
    ReSearchLocal();
    // This is the last full page. With two drives, say, there are 32 entries and the top row is
    // 20; ten files fewer leave 22 entries, and the search has to bring the top row down to 10.
    LocalTop = int16_t(NumLocal - 12);
    for (int i = 0; i < 10; i++)
        std::filesystem::remove(rig.tmp.Path() / ("f" + std::to_string(100 + i)));
    ReSearchLocal();
    EXPECT_EQ(LocalTop, NumLocal - 12);
    ReDrawLocal();
    EXPECT_EQ(ThumbRow(32), 19);
}

TEST_F(LocalPaneTest, ClickSelectsOneFileCtrlAddsAndRemoves) {
    Files(3);
    ReSearchLocal();
    ReDrawLocal();
    int d = rig.Drives();
    // The list is at its top, so pane row d is the first file, drawn in screen row 9 + d.
    rig.Click(LocalClick, PaneX, d);
    EXPECT_EQ(Selected(), (Names{"f100"}));
    EXPECT_EQ(rig.Colour(11, 9 + d), 12);
    rig.Click(LocalClick, PaneX, d + 1);
    EXPECT_EQ(Selected(), (Names{"f101"}));
    // Ctrl stays down for both clicks that follow: the first adds f102, the second takes f101 out
    // again.
    rig.host.CtrlDown();
    rig.Click(LocalClick, PaneX, d + 2);
    EXPECT_EQ(Selected(), (Names{"f101", "f102"}));
    rig.Click(LocalClick, PaneX, d + 1);
    EXPECT_EQ(Selected(), (Names{"f102"}));
}

TEST_F(LocalPaneTest, PressesOnDrivesAndEmptyRowsChangeNothing) {
    Files(1);
    ReSearchLocal();
    // The flag is set directly so that a press which wrongly cleared the selection would be
    // noticed.
    Local[NumLocal - 1].Selected = 1;
    rig.Click(LocalClick, PaneX, 0);  // a drive
    rig.Click(LocalClick, PaneX, 11); // no entry there
    EXPECT_EQ(Selected(), (Names{"f100"}));
    EXPECT_EQ(rig.machine.dos.GetDisk(), PaneRig::DriveD);
}

TEST_F(LocalPaneTest, DoublePressOpensADirectoryAndDotDotGoesBack) {
    rig.tmp.Dir("ti/progs");
    // Twelve files and ti make d + 13 entries, so the top row d set below is still within the
    // limit of count - 12.
    Files(12);
    ReSearchLocal();
    int d = rig.Drives();
    LocalTop = int16_t(d); // "ti" in the first row
    ReDrawLocal();
    rig.Click(LocalClick, PaneX, 0, 2);
    EXPECT_EQ(std::string(CurPath), "D:\\ti");
    // Opening a folder in the pane also moves the host process there, not only the program's own
    // path.
    EXPECT_EQ(std::filesystem::current_path(), rig.tmp.Path() / "ti");
    EXPECT_EQ(rig.LocalNames(d), (Names{".", "..", "progs"}));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(LocalTop, 0);
    EXPECT_EQ(rig.Text(11, 9 + d, 13), ".            ");
    // The new listing starts at its top again, so ".." is in row d + 1, right after ".".
    rig.Click(LocalClick, PaneX, d + 1, 2);
    EXPECT_EQ(std::string(CurPath), "D:\\");
    EXPECT_EQ(rig.LocalNames(d, 1), (Names{"ti"}));
}

TEST_F(LocalPaneTest, DoublePressOnADriveOpensIt) {
    ReSearchLocal();
    rig.Click(LocalClick, PaneX, 0, 2); // [c]
    // DOS numbers drives from 0 for A, so C is 2.
    EXPECT_EQ(rig.machine.dos.GetDisk(), 2);
    EXPECT_EQ(CurPath[0], 'C');
}

TEST_F(LocalPaneTest, DoublePressOnAFile) {
    Files(2);
    ReSearchLocal();
    int d = rig.Drives();
    rig.Click(LocalClick, PaneX, d, 2);
    EXPECT_EQ(Selected(), (Names{"f100"})); // stays the only selection
    rig.host.CtrlDown();
    rig.Click(LocalClick, PaneX, d + 1, 2);
    EXPECT_EQ(Selected(), (Names{"f100"})); // with Ctrl the two presses cancel out
}

TEST_F(LocalPaneTest, InvertTogglesFilesOnly) {
    rig.tmp.Dir("dir");
    Files(2);
    ReSearchLocal();
    int d = rig.Drives();
    // Flags are set on one directory and one file, leaving the other file and the drives clear, so
    // each kind shows whether it was toggled.
    Local[d].Selected = 1;     // the directory stays selected
    Local[d + 1].Selected = 1; // f100 goes off, f101 on
    InvertLocal();
    EXPECT_EQ(Selected(), (Names{"dir", "f101"}));
    EXPECT_EQ(Local[0].Selected, 0);
}

} // namespace
