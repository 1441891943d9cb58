// Dialogs: their frames and buttons, what they cover and give back, text entry and choices.
#include "console/console.h"
#include "console/mouse.h"
#include "pc/keyboard.h"
#include "shell/buttons.h"
#include "state/state.h"
#include "tests/support/harness.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using testsupport::Session;

namespace button = testsupport::button;

namespace {

// Runs the dialog code on a simulated text screen and reads back characters, colours, cursor
// position and return values. The base fixture sets the text mode and the buttons; classes derived
// from it add an entry field or the mouse. Drawing tests call a dialog function and compare the
// cells it left. Input tests queue keys and clicks in the session first and then call GetString,
// NameEntry or WaitChoice, which take their input from there.
std::string Repeat(const std::string &text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

// A frame row as the whole screen row shows it on an otherwise empty screen.
std::string FrameRow(const std::string &cells) {
    // 18 + 40 + 22 makes the 80 columns of a row, so the frame stands in columns 19 to 58.
    return std::string(18, ' ') + cells + std::string(22, ' ');
}

// Repeat counts characters, which a string's fill constructor cannot do for line-drawing
// characters of several bytes. These pieces must stay above the rows built from them, as the
// constants are initialised in the order they are written.
const std::string Edge38 = Repeat("─", 38), Edge8 = Repeat("─", 8), Blank27 = std::string(27, ' ');
const std::string Top = "┌" + Edge38 + "┐", Bottom = "└" + Edge38 + "┘",
                  Empty = "│" + std::string(38, ' ') + "│";
// Each row is 40 cells wide: 1 + 27 + 1 + 8 + 1 + 1 + 1. On screen that puts the button's box in
// columns 47 to 56.
const std::string ButtonTop = "│" + Blank27 + "┌" + Edge8 + "┐ │",
                  Divider = "│" + Blank27 + "├" + Edge8 + "┤ │",
                  ButtonBottom = "│" + Blank27 + "└" + Edge8 + "┘ │",
                  OkRow = "│" + Blank27 + "│   OK   │ │",
                  CancelRow = "│" + Blank27 + "│ CANCEL │ │";

class DialogTest : public ::testing::Test {
  protected:
    DialogTest() {
        textmode(16);
        SetButtons();
    }
    // Needs seven strings, for screen rows 9 to 15; a shorter list would be read past its end.
    // Comparing whole screen rows also catches anything drawn left or right of the frame.
    void ExpectFrame(const std::vector<std::string> &rows) {
        for (int row = 9; row <= 15; ++row) {
            EXPECT_EQ(s.Row(row), FrameRow(rows[row - 9])) << "row " << row;
            for (int col = 19; col <= 58; ++col) {
                char c = char(s.Cell(col, row));
                // Labels stand on rows 11 and 13; their letters are expected in 15, but lines and
                // blanks, even those inside a button, in 2.
                bool label = (row == 11 || row == 13) && isalpha(c);
                EXPECT_EQ(s.Attr(col, row), label ? 15 : 2) << col << ", " << row;
            }
        }
    }

    Session s;
};

TEST_F(DialogTest, OkCancelDrawsBothButtons) {
    OkCancel();
    ExpectFrame({Top, ButtonTop, OkRow, Divider, CancelRow, ButtonBottom, Bottom});
}

TEST_F(DialogTest, CancelDrawsTheLowerButtonOnly) {
    Cancel();
    ExpectFrame({Top, Empty, Empty, ButtonTop, CancelRow, ButtonBottom, Bottom});
}

TEST_F(DialogTest, BlankLeavesTheWholeInteriorFree) {
    Blank();
    ExpectFrame({Top, Empty, Empty, Empty, Empty, Empty, Bottom});
}

TEST_F(DialogTest, OkAndCancelRectanglesLieOverTheirLabels) {
    OkCancel();
    // Column 51 is the O of OK and the N of CANCEL, so one column serves for both labels.
    EXPECT_TRUE(InRect(int16_t(Session::CellX(51)), int16_t(Session::CellY(11)), OC[0]));
    EXPECT_TRUE(InRect(int16_t(Session::CellX(51)), int16_t(Session::CellY(13)), OC[1]));
    EXPECT_FALSE(InRect(371, 160, OC[0]) || InRect(371, 160, OC[1])) << "the strip between them";
}

TEST_F(DialogTest, BehindRestoresTheMainScreenUnderTheFrame) {
    ShowScreen();
    std::string before[7];
    // The copy is taken before the dialog covers the screen and is 41 cells wide, one column more
    // than the frame.
    for (int row = 9; row <= 15; ++row)
        before[row - 9] = s.Text(19, row, 41);
    OkCancel();
    Behind();
    for (int row = 9; row <= 15; ++row) {
        EXPECT_EQ(s.Text(19, row, 41), before[row - 9]) << "row " << row;
        for (int col = 19; col <= 59; ++col) {
            uint8_t c = s.Cell(col, row);
            // Character 16 and the two slashes are expected in 15 and the rest in 9, so Behind
            // must bring back colours as well as text.
            bool glyph = c == 16 || c == '/' || c == '\\';
            EXPECT_EQ(s.Attr(col, row), glyph ? 15 : 9) << col << ", " << row;
        }
    }
}

TEST_F(DialogTest, SpaceFillWritesThatManyBlanks) {
    for (int num : {0, -3, 3}) {
        gotoxy(1, 1);
        cputs("XXXX");
        gotoxy(1, 1);
        SpaceFill(int8_t(num));
        // Zero and negative counts leave the cursor in column 1; 3 moves it to column 4 and the
        // last X survives.
        EXPECT_EQ(wherex(), 1 + std::max(num, 0));
        EXPECT_EQ(s.Text(1, 1, 4), num == 3 ? "   X" : "XXXX");
    }
}

// The field as the callers draw it: twelve blanks between grey brackets, the cursor on the first.
class TextEntry : public DialogTest {
  protected:
    TextEntry() {
        // The brackets fall in columns 27 and 40 and the blanks in 28 to 39, so a thirteenth
        // character would land on the closing bracket.
        gotoxy(27, 12);
        textcolor(8);
        cprintf("[            ]");
        gotoxy(28, 12);
        textcolor(12);
    }
    std::string Field() const { return s.Text(27, 12, 14); }
};

struct GetStringCase {
    const char *name, *proposed, *keys;
    int result;
    const char *text; // nullptr: not looked at
    const char *field;
};

class GetStringEdits : public TextEntry, public ::testing::WithParamInterface<GetStringCase> {};

TEST_P(GetStringEdits, FollowTheKeys) {
    const GetStringCase &c = GetParam();
    char strng[13] = {};
    strcpy(strng, c.proposed);
    // Each case's keys end with Enter or Esc, which are expected to end the entry with 1 or 2.
    s.Type(c.keys);
    EXPECT_EQ(GetString(int8_t(strlen(c.proposed)), strng), c.result);
    if (c.text) {
        EXPECT_STREQ(strng, c.text);
    }
    // The fixture draws blanks, so a proposed name seen here was written by GetString.
    EXPECT_EQ(Field(), std::string("[") + c.field + "]");
}

const GetStringCase GetStringCases[] = {
    {"ProposedNameAndEnter", "ABCDEFGH", "\r", 1, "ABCDEFGH", "ABCDEFGH    "},
    {"ThirteenthCharacterNeitherShowsNorIsStored", "", "ABCDEFGHIJKLM\r", 1, "ABCDEFGHIJKL",
     "ABCDEFGHIJKL"},
    {"BackspaceOnAnEmptyField", "", "\b\r", 1, "", "            "},
    {"TwoCharactersTwoBackspacesAndEnter", "", "ab\b\b\r", 1, "", "            "},
    {"EditingGoesOnFromTheProposal", "NAME", "\bX\r", 1, "NAMX", "NAMX        "},
    {"EscCancelsWhateverWasTyped", "", "xyz\x1b", 2, nullptr, "xyz         "},
};

INSTANTIATE_TEST_SUITE_P(Dialog, GetStringEdits, ::testing::ValuesIn(GetStringCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TextEntry, KeysWithoutACharacterAreStoredAndShownAsTheirTwoCodes) {
    char strng[13] = {};
    s.Key(pc::scan::Delete).Enter();
    EXPECT_EQ(GetString(0, strng), 1);
    EXPECT_EQ(strng[0], 0);
    EXPECT_EQ(strng[1], 83);
    EXPECT_EQ(strng[2], 0);
    // The explicit length keeps what follows the zero byte; without it the expected string would
    // end after the bracket. The two codes move the cursor from 28 to 30.
    EXPECT_EQ(Field(), std::string("[\0S          ]", 14)) << "the 0 takes a cell of its own";
    EXPECT_EQ(wherex(), 30);
}

struct NameEntryCase {
    const char *name;
    std::function<void(Session &)> script;
    int result;
    const char *text; // nullptr: not looked at
};

class NameEntries : public TextEntry, public ::testing::WithParamInterface<NameEntryCase> {
  protected:
    NameEntries() {
        InitMouse();
        ShowMouse();
        // This blanks the field that the base constructor drew, so Field would not find its
        // brackets here.
        OkCancel();
    }
};

TEST_P(NameEntries, EndOnOkCancelEnterOrEsc) {
    char strng[13] = {};
    GetParam().script(s);
    EXPECT_EQ(NameEntry(strng), GetParam().result);
    if (GetParam().text) {
        EXPECT_STREQ(strng, GetParam().text);
    }
    EXPECT_TRUE(s.machine().mouse.PointerVisible());
}

const NameEntryCase NameEntryCases[] = {
    {"OkAcceptsTheTypedName", [](Session &s) { s.Type("dir1").Click(button::Ok); }, 1, "dir1"},
    {"CancelButton", [](Session &s) { s.Type("dir1").Click(button::Cancel); }, 2, nullptr},
    {"ClickElsewhereIsIgnored",
     [](Session &s) { s.Type("a").ClickCell(30, 11).Click(400, 160).Type("b\r"); }, 1, "ab"},
    {"EnterAccepts", [](Session &s) { s.Type("xyz\r"); }, 1, "xyz"},
    {"EscCancels", [](Session &s) { s.Type("xyz\x1b"); }, 2, nullptr},
    {"BackspaceDropsTheLastCharacter", [](Session &s) { s.Type("abc\b\r"); }, 1, "ab"},
    {"TwelveCharactersAtMost", [](Session &s) { s.Type("ABCDEFGHIJKLM").Click(button::Ok); }, 1,
     "ABCDEFGHIJKL"},
    {"EmptyNameIsAccepted", [](Session &s) { s.Click(button::Ok); }, 1, ""},
};

INSTANTIATE_TEST_SUITE_P(Dialog, NameEntries, ::testing::ValuesIn(NameEntryCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct ChoiceCase {
    const char *name;
    std::function<void(Session &)> script;
    int choice;
};

class Choices : public DialogTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choices, AreTheButtonOrTheKey) {
    OkCancel();
    GetParam().script(s);
    EXPECT_EQ(WaitChoice(), GetParam().choice);
}

// Buttons give 1 and 2, keys 256 plus their code, so the two cannot be confused: 'q' is 256 + 113
// = 369 and Enter 269.
const ChoiceCase ChoiceCases[] = {
    {"Ok", [](Session &s) { s.Click(button::Ok); }, 1},
    {"Cancel", [](Session &s) { s.Click(button::Cancel); }, 2},
    {"ClickOutsideThenKey", [](Session &s) { s.Click(400, 160).ClickCell(30, 11).Key('q'); },
     256 + 'q'},
    {"Enter", [](Session &s) { s.Enter(); }, 256 + 13},
};

INSTANTIATE_TEST_SUITE_P(Dialog, Choices, ::testing::ValuesIn(ChoiceCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
