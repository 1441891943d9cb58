// The main screen drawn cell for cell, and its value fields.
#include "console/console.h"
#include "state/state.h"
#include "tests/support/harness.h"
#include "tests/support/main_screen.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::Session;

namespace {

// Checks the main screen as it stands in the emulated machine's text cells, reading characters and
// colours back rather than trusting the drawing code. The session is a member, so it exists before
// the constructor body sets the text mode and draws. The parameterised cases then set the two
// globals and redraw just their fields over that finished screen.
class ScreenTest : public ::testing::Test {
  protected:
    ScreenTest() {
        textmode(16);
        ShowScreen();
    }

    Session s;
};

TEST_F(ScreenTest, MatchesThePictureCellForCell) {
    testsupport::ExpectMainScreen(s.machine().screen);
}

TEST_F(ScreenTest, EndsAtTheStartOfRow25InLightGrey) {
    EXPECT_EQ(wherex(), 1);
    EXPECT_EQ(wherey(), 25);
    cputs("A");
    EXPECT_EQ(s.Attr(1, 25), 7);
}

struct FieldCase {
    int lptPort, transDelay;
    const char *port, *delay;
};

class Fields : public ScreenTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(Fields, ShowTheValueInLightRedBetweenGreyBrackets) {
    LptPort = int8_t(GetParam().lptPort);
    TransDelay = int16_t(GetParam().transDelay);
    PutLpt();
    PutDelay();
    EXPECT_EQ(s.Text(14, 3, 3), GetParam().port);
    EXPECT_EQ(s.Text(63, 3, 5), GetParam().delay);
    for (int col : {14, 16, 63, 67})
        EXPECT_EQ(s.Attr(col, 3), 8) << col;
    EXPECT_EQ(s.Attr(15, 3), 12);
    // The blanks that pad a short number count as part of the value: with "[  0]", columns 64 and
    // 65 must be light red too.
    for (int col = 64; col <= 66; ++col)
        EXPECT_EQ(s.Attr(col, 3), 12) << col;
    // A port field wider than its three cells would spill into columns 17 and 18.
    EXPECT_EQ(s.Text(17, 3, 2), "  ");
}

INSTANTIATE_TEST_SUITE_P(Screen, Fields,
                         ::testing::Values(FieldCase{1, 0, "[1]", "[  0]"},
                                           FieldCase{3, 999, "[3]", "[999]"},
                                           FieldCase{2, 42, "[2]", "[ 42]"}));

} // namespace
