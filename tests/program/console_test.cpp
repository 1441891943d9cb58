// The program's console: control codes, scrolling, colours, glyphs, formatted and DOS output,
// the bell and the keys.
#include "console/console.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Session;

class ConsoleTest : public ::testing::Test {
  protected:
    // Each test starts on a cleared screen in mode 16, whose characters are 14 lines high; the
    // glyph test's pixel positions depend on that.
    void SetUp() override { textmode(16); }

    // The characters of row r from column c on, as drawn.

    Session session;
};

// Columns and rows count from 1, as in gotoxy.
struct ControlCase {
    const char *name;
    int col, row; // where writing starts
    const char *text;
    int endCol, endRow; // where the cursor ends
    int checkCol, checkRow;
    const char *drawn; // what the cells from checkCol, checkRow hold afterwards
};

// In the carriage return case a and b land in columns 5 and 6, then c goes to column 1, so the row
// reads "c   ab" and the cursor ends in column 2. A line feed keeps the column: after a in column
// 5, b is drawn in column 6 one row down. Filling column 80 moves the cursor to column 1 of the
// next row at once, without waiting for another character.
const ControlCase ControlCases[] = {
    {"backspace steps back one column", 5, 2, "ab\bc", 7, 2, 5, 2, "ac"},
    {"backspace stops at column 1", 1, 2, "\b\bx", 2, 2, 1, 2, "x"},
    {"carriage return goes to column 1", 5, 2, "ab\rc", 2, 2, 1, 2, "c   ab"},
    {"line feed goes one row down only", 5, 2, "a\nb", 7, 3, 6, 3, "b"},
    {"bell draws nothing", 5, 2, "a\ab", 7, 2, 5, 2, "ab"},
    {"circle and triangles are drawn", 1, 4, "\x09\x10\x11", 4, 4, 1, 4, "\x09\x10\x11"},
    {"wrap after column 80", 79, 3, "xyz", 2, 4, 1, 4, "z"},
    {"a full row leaves the cursor on the next", 1, 3,
     "--------------------------------------------------------------------------------", 1, 4, 80,
     3, "-"},
};

class ControlCodes : public ConsoleTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlCodes, MoveTheCursorAsTheTeletypeDoes) {
    const ControlCase &c = GetParam();
    gotoxy(c.col, c.row);
    cputs(c.text);
    EXPECT_EQ(wherex(), c.endCol);
    EXPECT_EQ(wherey(), c.endRow);
    // The length of the expected text decides how many cells are compared.
    EXPECT_EQ(session.Text(c.checkCol, c.checkRow, int(std::string(c.drawn).size())), c.drawn);
}

INSTANTIATE_TEST_SUITE_P(Console, ControlCodes, ::testing::ValuesIn(ControlCases),
                         [](const auto &info) {
                             // Test names may not hold spaces, so "wrap after column 80" becomes
                             // wrap_after_column_80. Two case names must not differ in punctuation
                             // alone, or they would become the same name.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST_F(ConsoleTest, WritingPastTheLastCellScrollsTheTextUp) {
    gotoxy(1, 1);
    cputs("top");
    gotoxy(1, 25);
    cputs("bottom");
    gotoxy(80, 25);
    // Drawing in the last cell scrolls at once: the mark itself moves up to row 24 with "bottom",
    // "top" leaves the screen, and the cursor waits at the start of an empty row 25.
    cputs("!");
    EXPECT_EQ(session.Text(1, 1, 3), "   ");
    EXPECT_EQ(session.Text(1, 24, 6), "bottom");
    EXPECT_EQ(session.Cell(80, 24), '!');
    EXPECT_EQ(session.Text(1, 25, 6), "      ");
    EXPECT_EQ(wherex(), 1);
    EXPECT_EQ(wherey(), 25);
}

TEST_F(ConsoleTest, LineFeedOnTheLastRowScrolls) {
    // The a is drawn on row 25 and carried up to row 24 by the scroll; the column is kept, so b
    // lands in column 5.
    gotoxy(4, 25);
    cputs("a\nb");
    EXPECT_EQ(session.Cell(4, 24), 'a');
    EXPECT_EQ(session.Cell(5, 25), 'b');
}

TEST_F(ConsoleTest, TextcolorKeepsTheBackground) {
    // 48 is background 3 with foreground 0; the new foreground 12 makes it 60.
    textattr(48);
    textcolor(12);
    gotoxy(10, 5);
    cputs("x");
    EXPECT_EQ(session.Attr(10, 5), 48 + 12);
}

TEST_F(ConsoleTest, GlyphIsDrawnInForegroundOnBackground) {
    textattr(0x1E); // yellow on blue
    gotoxy(3, 2);
    cputs("\xDB \x09");
    const pc::Screen &screen = session.machine().screen;
    for (int y = 14; y < 28; ++y) {
        EXPECT_EQ(screen.Pixel(16, y), 14) << "full block, line " << y;
        EXPECT_EQ(screen.Pixel(24 + 4, y), 1) << "blank, line " << y;
    }
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The highest bit of a font byte is the leftmost pixel.
            bool set = pc::Font437[9][y] & (0x80 >> x);
            EXPECT_EQ(screen.Pixel(32 + x, 14 + y), set ? 14 : 1);
        }
    }
}

TEST_F(ConsoleTest, FormattedOutputSharesTheCursorAndDosOutputIsLightGrey) {
    textattr(5);
    gotoxy(63, 3);
    // The bracket and the padded number take columns 63 to 66, the two DOS spaces 67 and 68, and
    // the closing bracket 69. Its colour 5 shows that DOS output leaves the current attribute as
    // it was.
    cprintf("[%3d", 42);
    dosprintf("  ");
    cprintf("]");
    EXPECT_EQ(session.Text(63, 3, 7), "[ 42  ]");
    EXPECT_EQ(session.Attr(63, 3), 5);
    EXPECT_EQ(session.Attr(67, 3), 7);
    EXPECT_EQ(session.Attr(69, 3), 5);
}

TEST_F(ConsoleTest, FormattedCodeZeroIsDrawnAsItsGlyph) {
    gotoxy(1, 2);
    // Fills the cells first, so a zero that was skipped would leave an old letter to be seen.
    cputs("abc");
    gotoxy(1, 2);
    EXPECT_EQ(cprintf("%c%c", 0, 'x'), 2);
    dosprintf("%c", 0);
    // The length is given because the string would otherwise end at its first zero.
    EXPECT_EQ(session.Text(1, 2, 3), std::string("\0x\0", 3));
    EXPECT_EQ(wherex(), 4);
}

TEST_F(ConsoleTest, DosOutputEndsALineWithCarriageReturnAndLineFeed) {
    gotoxy(10, 5);
    dosprintf("a\nb");
    // With a bare line feed, b would stand in column 11.
    EXPECT_EQ(session.Cell(1, 6), 'b');
}

TEST_F(ConsoleTest, GotoxyOffTheScreenLeavesTheCursor) {
    gotoxy(7, 8);
    // Each pair breaks one limit: column 0 or 81, row 0 or 26.
    for (auto [col, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}})
        gotoxy(col, row);
    EXPECT_EQ(wherex(), 7);
    EXPECT_EQ(wherey(), 8);
}

TEST_F(ConsoleTest, TextmodeClearsAndHomes) {
    textattr(0x4F);
    gotoxy(20, 20);
    cputs("x");
    textmode(3);
    EXPECT_EQ(session.Cell(20, 20), ' ');
    EXPECT_EQ(session.Attr(20, 20), 7);
    EXPECT_EQ(wherex(), 1);
    EXPECT_EQ(wherey(), 1);
    EXPECT_EQ(session.machine().screen.Mode(), 3);
}

TEST_F(ConsoleTest, BellSoundsAndStops) {
    uint64_t before = session.clock().Micros();
    cputs("\a");
    // The bell takes time on the virtual clock, and the speaker is off again when cputs returns.
    EXPECT_GT(session.clock().Micros(), before);
    EXPECT_EQ(session.machine().SpeakerHz(), 0);
}

TEST_F(ConsoleTest, ExtendedKeyComesAsZeroThenScanCode) {
    session.machine().keyboard.Type(0, pc::scan::Delete);
    ASSERT_TRUE(kbhit());
    // One key press takes two calls of getch, and the keyboard counts as empty only after the
    // second.
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 83);
    EXPECT_FALSE(kbhit());
}

TEST_F(ConsoleTest, CtrlStaysInPort60UntilAnotherKey) {
    pc::Keyboard &keyboard = session.machine().keyboard;
    keyboard.Make(pc::scan::Ctrl);
    // Reading the port does not use up the code; it stays until another key event replaces it.
    // Letting a key go sets the top bit, so Ctrl's 0x1D becomes 0x9D.
    EXPECT_EQ(inportb(0x60), 0x1D);
    EXPECT_EQ(inportb(0x60), 0x1D);
    keyboard.Make(pc::scan::ForChar('a'));
    EXPECT_NE(inportb(0x60), 0x1D);
    keyboard.Make(pc::scan::Ctrl);
    keyboard.Break(pc::scan::Ctrl);
    EXPECT_EQ(inportb(0x60), 0x9D);
}

} // namespace
