// The calculator pane: type names, rows, the thumb and the rules for selecting.
#include "state/state.h"
#include "tests/support/pane_rig.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testsupport::PaneRig;

namespace {

// The x given to each click below, so that only the row varies between them.
constexpr int PaneX = 400;

class RemotePaneTest : public ::testing::Test {
  protected:
    // count entries named V0, V1, ... of type 0x12 and size 10 * index.
    void Fill(int count) {
        // Sets entries and count only: RemoteTop keeps its value and nothing is drawn, so a test
        // that checks the screen calls ReDrawRemote, or a function that draws, afterwards.
        NumRemote = int16_t(count);
        for (int i = 0; i < count; i++) {
            snprintf(Remote[i].Name, 9, "V%d", i % MaxRemote);
            Remote[i].NameLength = uint8_t(strlen(Remote[i].Name));
            Remote[i].Type = 0x12;
            Remote[i].DataSize = uint16_t(10 * i);
            Remote[i].Selected = 0;
        }
    }
    // Indices come out in ascending order, whatever order the entries were clicked in.
    std::vector<int> Selected() const {
        std::vector<int> selected;
        for (int i = 0; i < NumRemote; i++)
            if (Remote[i].Selected) selected.push_back(i);
        return selected;
    }
    // Finds the thumb by its two full-block characters in columns 73 and 74. The 0 for no thumb
    // matches no expected row, so a missing thumb fails the test.
    int ThumbRow() const {
        for (int row = 10; row <= 19; row++)
            if (rig.Text(73, row, 2) == "\xDB\xDB") return row;
        return 0;
    }

    PaneRig rig;
};

// Names are padded to eight so that the size column stays aligned; a type with no name gives eight
// blanks, not an empty string.
TEST(TypeText, NamesEveryTypeInEightCharacters) {
    struct TypeCase {
        uint8_t type;
        const char *text;
    };
    const TypeCase cases[] = {
        {0x00, "Number  "}, {0x01, "Number  "}, {0x80, "Number  "}, {0x02, "Vector  "},
        {0x03, "Vector  "}, {0x04, "List    "}, {0x05, "List    "}, {0x06, "Matrix  "},
        {0x07, "Matrix  "}, {0x08, "Constant"}, {0x09, "Constant"}, {0x0A, "Equation"},
        {0x2A, "Equation"}, {0x4A, "Equation"}, {0x0C, "String  "}, {0x0D, "GDB     "},
        {0x10, "GDB     "}, {0x11, "Picture "}, {0x12, "Program "}, {0x0B, "        "},
        {0x13, "        "}, {0x15, "        "}, {0xFF, "        "},
    };
    for (const TypeCase &c : cases)
        EXPECT_STREQ(TypeText(c.type), c.text) << int(c.type);
}

TEST_F(RemotePaneTest, RowsShowNameTypeAndSize) {
    Fill(3);
    // NameLength stays 2 from "V0", yet the row must show all eight characters: the name is drawn
    // up to its terminator.
    strcpy(Remote[0].Name, "ABCDEFGH");
    Remote[0].DataSize = 65535;
    Remote[1].Type = 0x13;
    Remote[1].DataSize = 7;
    Remote[2].Selected = 1;
    ReDrawRemote();
    EXPECT_EQ(rig.Text(48, 9, 24), "ABCDEFGH  Program  65535");
    EXPECT_EQ(rig.Text(48, 10, 24), "V1                     7");
    EXPECT_EQ(rig.Text(48, 11, 24), "V2        Program     20");
    EXPECT_EQ(rig.Colour(48, 9), 8);
    // Column 67 is a blank cell before the right-aligned size, so the selected colour must cover
    // the gaps too.
    EXPECT_EQ(rig.Colour(67, 11), 12);
    EXPECT_EQ(rig.Text(48, 12, 24), std::string(24, ' '));
}

TEST_F(RemotePaneTest, ShorterListingBlanksTheRowsBelow) {
    // Twelve entries fill every row, 9 to 20; the second, shorter listing must wipe what the first
    // left in rows 11 to 20.
    Fill(12);
    ReDrawRemote();
    Fill(2);
    ReDrawRemote();
    EXPECT_EQ(rig.Text(48, 10, 24), "V1        Program     10");
    for (int row = 11; row <= 20; row++)
        EXPECT_EQ(rig.Text(48, row, 24), std::string(24, ' ')) << row;
}

TEST_F(RemotePaneTest, ThumbRows) {
    struct ThumbCase {
        int count, top, row;
    };
    // The rows agree with 10 + top * 9 / (count - 12), rounded to nearest: for 60 entries at top
    // 35, 35 * 9 / 48 = 6.56, so 7 and row 17. With 12 entries there is nothing to scroll, the
    // divisor would be 0, and the thumb stays at row 10.
    const ThumbCase cases[] = {
        {12, 0, 10},  {13, 0, 10},  {13, 1, 19},  {30, 12, 16},
        {30, 18, 19}, {60, 35, 17}, {60, 48, 19}, {60, 0, 10},
    };
    for (const ThumbCase &c : cases) {
        Fill(c.count);
        RemoteTop = int16_t(c.top);
        ReDrawRemote();
        EXPECT_EQ(ThumbRow(), c.row) << c.count << "/" << c.top;
        EXPECT_EQ(RemoteBox, c.row - 10);
        // Three cells are compared, so a one-digit name such as "V1" needs a trailing blank.
        EXPECT_EQ(rig.Text(48, 9, 3), "V" + std::to_string(c.top) + (c.top < 10 ? " " : ""));
    }
}

TEST_F(RemotePaneTest, SelectionRules) {
    Fill(4);
    ReDrawRemote();
    rig.Click(RemoteClick, PaneX, 1);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    rig.Click(RemoteClick, PaneX, 1); // the only selection stays selected
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    rig.Click(RemoteClick, PaneX, 3);
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
    // Clicked row 3 is screen row 12. No redraw is called here, so the click itself must repaint
    // both the new entry and the one it deselected.
    EXPECT_EQ(rig.Colour(48, 12), 12);
    EXPECT_EQ(rig.Colour(48, 10), 8);
    rig.Click(RemoteClick, PaneX, 8); // no entry: clears, selects nothing
    EXPECT_TRUE(Selected().empty());
    // Ctrl stays down to the end of the test, so each later click toggles its own entry and leaves
    // the others alone.
    rig.host.CtrlDown();
    rig.Click(RemoteClick, PaneX, 0);
    rig.Click(RemoteClick, PaneX, 2);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    rig.Click(RemoteClick, PaneX, 8); // with Ctrl an empty row keeps the selection
    // The second Ctrl click on entry 0 takes it out again, leaving 2.
    rig.Click(RemoteClick, PaneX, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
}

TEST_F(RemotePaneTest, ClickCountsFromTheTopRow) {
    Fill(30);
    RemoteTop = 10;
    // Third visible row with the list scrolled by 10: 10 + 2 = entry 12.
    rig.Click(RemoteClick, PaneX, 2);
    EXPECT_EQ(Selected(), (std::vector<int>{12}));
}

TEST_F(RemotePaneTest, InvertTogglesEveryEntry) {
    Fill(4);
    Remote[1].Selected = Remote[3].Selected = 1;
    InvertRemote();
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    // Entry 0 shows as selected without a call to ReDrawRemote, so InvertRemote has to draw the
    // change itself.
    EXPECT_EQ(rig.Colour(48, 9), 12);
}

} // namespace
