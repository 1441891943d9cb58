// The two panes and the file commands in the running program, against the virtual TI-86.
#include "pc/keyboard.h"
#include "state/state.h"
#include "tests/support/ti86_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::CalcSession;
using testsupport::Session;

namespace button = testsupport::button;

namespace {

// Longer than the double-press window, so the next press is a press of its own.
constexpr unsigned Apart = 4;

// The contents are zeros, as these tests look only at names, types and sizes; a size left out
// shows as 10 in the pane.
testsupport::Entry Var(uint8_t type, const std::string &name, size_t size = 10) {
    return {type, name, std::vector<uint8_t>(size, 0)};
}

// Two digits keep the names in counting order when sorted, and each exactly three characters. They
// stay distinct up to 100 entries; the 101st would be V00 again.
std::vector<testsupport::Entry> Numbered(int count) {
    std::vector<testsupport::Entry> vars;
    for (int i = 0; i < count; i++) {
        char name[9];
        std::snprintf(name, sizeof name, "V%02d", i % 100);
        vars.push_back(Var(0x12, name));
    }
    return vars;
}

int ThumbRow(const CalcSession &c, int col) {
    // Rows 10 to 19 are the track between the two arrows. The thumb is two solid blocks wide, and
    // 0, which is no row of the track, means that none was found.
    for (int row = 10; row <= 19; row++)
        if (c.Text(col, row, 2) == "\xDB\xDB") return row;
    return 0;
}

// A press on the first row alone, then Ctrl-presses on the others (rows count from 0).
Session &Select(CalcSession &c, const std::vector<int> &rows) {
    // rows must not be empty. The first press comes before Ctrl goes down, so it drops whatever
    // was selected earlier; {0, 3} presses screen row 9, then row 12 with Ctrl held.
    c.session().ClickCell(50, 9 + rows.front()).CtrlDown();
    for (size_t i = 1; i < rows.size(); i++)
        c.session().ClickCell(50, 9 + rows[i]);
    return c.session().CtrlUp();
}

int Colour(CalcSession &c, int col, int row) {
    // The low four bits of a text cell's attribute are its foreground colour; the background is
    // masked off.
    return c.session().Attr(col, row) & 0x0F;
}

// How many drive entries lead the PC listing.
int Drives(CalcSession &c) {
    int drives = 0;
    std::string dir;
    for (int d = 0; d < 26; d++)
        drives += c.session().machine().dos.GetCurDir(d, dir);
    // Each drive whose current directory can be read adds one; the directory itself is not used.
    return drives;
}

TEST(PanesSession, UpdateListsByTypeThenNameWithTheFreeMemory) {
    CalcSession c(
        {Var(0x12, "B", 5), Var(0x00, "x"), Var(0x00, "A"), Var(0x00, "ABD"), Var(0x00, "abc", 7)});
    std::vector<std::string> rows;
    std::string memory;
    c.Update();
    c.Settle([&] {
        for (int row = 9; row <= 14; row++)
            rows.push_back(c.Text(48, row, 9) + "|" + c.Text(58, row, 8) + "|" +
                           c.Text(67, row, 5));
        memory = c.Text(67, 7, 6);
    });
    c.Run();
    // Type comes first, so B is last although its name precedes x. Case is ignored within a type:
    // abc stands between A and ABD. The sixth row must be blank.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "A        |Number  |   10",
                        "abc      |Number  |    7",
                        "ABD      |Number  |   10",
                        "x        |Number  |   10",
                        "B        |Program |    5",
                        "         |        |     ",
                    }));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%5lu",
                  static_cast<unsigned long>(c.calc().FreeMemory()));
    // Six cells were read but the number is padded to five, so only as many characters as expected
    // are compared.
    EXPECT_EQ(memory.substr(0, std::string(expected).size()), expected);
}

struct ScrollStep {
    int row;      // the row clicked in the pane's track: an arrow or the bar
    int thumbRow; // then the thumb stands here
    int top;      // and the list starts at this entry
};

struct ScrollCase {
    int count;
    std::vector<ScrollStep> steps;
};

// Down and Up are the arrow rows. Below and Above are rows of the bar, chosen to lie on that side
// of the thumb at each step that uses them.
constexpr int Down = 20, Up = 9, Below = 19, Above = 11;

// The pane shows 12 entries, so the last top is count - 12 and a press on the bar moves 12, held
// to the ends: of 30, top goes 12, then 18 rather than 24, then back to 6. The thumb rows follow
// 10 + 9 * top / last: 12 of 18 gives 16. In the case of 13, the second Down finds the end and
// changes nothing.
const ScrollCase ScrollCases[] = {
    {13, {{Down, 19, 1}, {Down, 19, 1}, {Up, 10, 0}}},
    {30, {{Below, 16, 12}, {Below, 19, 18}, {Above, 13, 6}}},
    {60, {{Below, 12, 12}, {Below, 14, 24}, {Below, 17, 36}, {Below, 19, 48}}},
};

struct Seen {
    int thumbRow, top;
    bool firstRowShowsTop;
};

void ExpectScrolling(const ScrollCase &sc, const std::vector<Seen> &seen, const char *pane) {
    // Guards the indexing below: a failed ASSERT returns from this helper only, which is why it is
    // void.
    ASSERT_EQ(seen.size(), sc.steps.size()) << pane << " " << sc.count;
    for (size_t i = 0; i < seen.size(); i++) {
        EXPECT_EQ(seen[i].thumbRow, sc.steps[i].thumbRow)
            << pane << " " << sc.count << " step " << i;
        EXPECT_EQ(seen[i].top, sc.steps[i].top) << pane << " " << sc.count << " step " << i;
        EXPECT_TRUE(seen[i].firstRowShowsTop) << pane << " " << sc.count << " step " << i;
    }
}

TEST(PanesSession, CalculatorPaneScrolls) {
    for (const ScrollCase &sc : ScrollCases) {
        CalcSession c(Numbered(sc.count));
        std::vector<Seen> seen;
        c.Update();
        for (const ScrollStep &step : sc.steps)
            c.session().ClickCell(74, step.row).Wait(Apart).Then([&] {
                // The screen and the program's own top index are taken in the same step, since
                // both change with the next click.
                seen.push_back(
                    {ThumbRow(c, 73), RemoteTop, c.Text(48, 9, 3) == Remote[RemoteTop].Name});
            });
        c.Run();
        ExpectScrolling(sc, seen, "calculator");
    }
}

TEST(PanesSession, PcPaneScrolls) {
    for (const ScrollCase &sc : ScrollCases) {
        // Drives, "." and ".." count as entries too, so only the remainder is made as files: with
        // two drives, 13 entries need 9. More than 11 drives would make the shortest list too
        // long.
        CalcSession c({});
        for (int i = 0; i < sc.count - Drives(c) - 2; i++) // "." and ".." come with the folder
            std::ofstream(c.PcDir() / ("f" + std::to_string(100 + i)));
        std::vector<Seen> seen;
        for (const ScrollStep &step : sc.steps)
            c.session().ClickCell(33, step.row).Wait(Apart).Then([&] {
                // The top entry may be a drive, a directory or a file, so just as many cells are
                // read as its name has characters.
                std::string name = Local[LocalTop].Name;
                seen.push_back(
                    {ThumbRow(c, 32), LocalTop, c.Text(11, 9, int(name.size())) == name});
            });
        c.Run();
        ExpectScrolling(sc, seen, "PC");
    }
}

TEST(PanesSession, CalculatorPaneSelection) {
    CalcSession c(Numbered(4));
    std::vector<std::vector<int>> colours;
    // Records the colours of the four rows at this point of the session: 12 is selected, 8 is not.
    auto look = [&] {
        std::vector<int> row;
        for (int r = 0; r < 4; r++)
            row.push_back(Colour(c, 48, 9 + r));
        colours.push_back(row);
    };
    c.Update();
    Select(c, {1}).Then(look);
    Select(c, {1}).Then(look);    // the only selection stays selected
    Select(c, {0, 3}).Then(look); // Ctrl adds
    c.session().CtrlDown().ClickCell(50, 9).CtrlUp().Then(look); // and takes away
    c.SelectAll().Then(look);                                    // a right press inverts
    c.Run();
    EXPECT_EQ(colours, (std::vector<std::vector<int>>{
                           {8, 12, 8, 8},
                           {8, 12, 8, 8},
                           {12, 8, 8, 12},
                           {8, 8, 8, 12},
                           {12, 12, 12, 8},
                       }));
}

class PcPaneSession : public ::testing::Test {
  protected:
    PcPaneSession() : c({}) {
        fs::create_directories(c.PcDir() / "ti" / "progs");
        fs::create_directories(c.PcDir() / "empty");
        fs::create_directories(c.PcDir() / "full");
        std::ofstream(c.PcDir() / "full" / "inside.86p") << "x";
        std::ofstream(c.PcDir() / "old.86p") << "x";
        // Needs the session built, hence set here and not before c. Drives fill the rows from 9
        // on, so with one drive "." stands on row 10.
        first = 9 + Drives(c); // the row of "."
    }
    // The name shown in a row of the PC pane, without the padding.
    std::string Name(int row) {
        std::string text = c.Text(11, row, 13);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the name is
        // empty; the directory test relies on this for the row after "progs".
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    void Press(int row) { c.session().ClickCell(12, row).Wait(Apart); }
    // The second press follows with no wait between, so the two count as a double press; the wait
    // after it keeps the next press separate.
    void DoublePress(int row) { c.session().ClickCell(12, row).Press().Release().Wait(Apart); }

    CalcSession c;
    int first;
};

TEST_F(PcPaneSession, OpensADirectoryAndGoesBack) {
    // The listing: ".", "..", "empty", "full", "ti", "old.86p".
    std::vector<std::string> inside, back;
    std::string pathLine;
    DoublePress(first + 4);
    c.session().Then([&] {
        inside = {Name(first), Name(first + 1), Name(first + 2), Name(first + 3)};
        pathLine = c.Text(11, 7, 20);
    });
    DoublePress(first + 1);
    c.session().Then([&] {
        back = {Name(first + 2), Name(first + 3), Name(first + 4), Name(first + 5)};
    });
    c.Run();
    EXPECT_EQ(inside, (std::vector<std::string>{".", "..", "progs", ""}));
    // Only the last six characters are compared, as the path before them depends on where the
    // temporary folder lies.
    EXPECT_EQ(pathLine.substr(pathLine.size() - 6), "\\pc\\ti");
    EXPECT_EQ(back, (std::vector<std::string>{"empty", "full", "ti", "old.86p"}));
}

TEST_F(PcPaneSession, DeletesAFileAndAnEmptyDirectoryThenReportsANonEmptyOne) {
    std::string count, notice, noticeCount;
    bool fileGone = false, dirGone = false;
    // A plain press selects the file alone, then Ctrl adds the directory, so the dialog must count
    // 2.
    Press(first + 5); // old.86p
    c.session().CtrlDown();
    Press(first + 2); // empty
    c.session().CtrlUp();
    c.session().Click(button::Delete);
    c.session().Then([&] { count = c.Text(33, 12, 1); }).Enter().Wait(Apart);
    c.session().Then([&] {
        // Looked at before the second delete begins, so the result belongs to the first.
        fileGone = !fs::exists(c.PcDir() / "old.86p");
        dirGone = !fs::exists(c.PcDir() / "empty");
    });
    // With "empty" gone, the entries below it have moved up one row.
    Press(first + 2); // now "full"
    c.session().Key(pc::scan::Delete).Enter();
    c.session().Then([&] {
        notice = c.Text(26, 11, 16);
        noticeCount = c.Text(33, 12, 1);
    });
    c.session().Key('q');
    c.Run();
    EXPECT_EQ(count, "2");
    EXPECT_TRUE(fileGone);
    EXPECT_TRUE(dirGone);
    EXPECT_EQ(notice, "Unable to Delete");
    EXPECT_EQ(noticeCount, "1");
    EXPECT_TRUE(fs::exists(c.PcDir() / "full" / "inside.86p"));
}

TEST_F(PcPaneSession, NewDirectoryTakesTwelveCharacters) {
    std::string listed;
    // Thirteen letters are typed and the last, m, must be dropped. The new name sorts before
    // "empty", so it takes the row after "..".
    c.session().Click(button::NewDir).Type("abcdefghijklm").Enter();
    c.session().Then([&] { listed = Name(first + 2); });
    c.Run();
    EXPECT_TRUE(fs::is_directory(c.PcDir() / "abcdefghijkl"));
    EXPECT_EQ(listed, "abcdefghijkl");
}

} // namespace
