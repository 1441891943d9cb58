// The program's mouse driver: showing and hiding the pointer, presses, releases and bounds.
#include "console/mouse.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

// A test plays both sides: through Driver() it moves the mouse and presses buttons as a user
// would, and through the program's wrappers it reads what the program gets to see.
class MouseTest : public ::testing::Test {
  protected:
    // Resetting the driver before each test gives it a hidden pointer to start from; the session's
    // machine already exists by then, as members are built before SetUp runs.
    void SetUp() override { InitMouse(); }
    pc::MouseDriver &Driver() { return session.machine().mouse; }

    testsupport::Session session;
};

// The driver's registers are 16 bits wide; so are the wrappers' values.
static_assert(std::is_same_v<decltype(MouseX()), int16_t> &&
              std::is_same_v<decltype(MouseY()), int16_t> &&
              std::is_same_v<decltype(LeftPressed()), int16_t> &&
              std::is_same_v<decltype(RightReleased()), int16_t> &&
              std::is_same_v<decltype(SetBoundaries), void(int16_t, int16_t, int16_t, int16_t)>);

TEST_F(MouseTest, PointerIsHiddenAfterResetUntilShown) {
    EXPECT_FALSE(Driver().PointerVisible());
    ShowMouse();
    EXPECT_TRUE(Driver().PointerVisible());
}

// The driver keeps a counter that is -1 after a reset and shows the pointer at 0. A show at 0
// doesn't raise it further, so after two shows a single hide is enough to reach -1.
TEST_F(MouseTest, ShowAtTheTopLevelDoesNothing) {
    ShowMouse();
    ShowMouse();
    HideMouse();
    EXPECT_FALSE(Driver().PointerVisible());
    ShowMouse();
    EXPECT_TRUE(Driver().PointerVisible());
}

// Here the counter goes 0, -1, -2, then back to -1, still hidden, and only the second show brings
// it to 0.
TEST_F(MouseTest, TwoHidesNeedTwoShows) {
    ShowMouse();
    HideMouse();
    HideMouse();
    ShowMouse();
    EXPECT_FALSE(Driver().PointerVisible());
    ShowMouse();
    EXPECT_TRUE(Driver().PointerVisible());
}

TEST_F(MouseTest, ResetHidesAgain) {
    ShowMouse();
    InitMouse();
    EXPECT_FALSE(Driver().PointerVisible());
}

// The first three fields are the buttons held, the last three what each wrapper must return for
// them.
struct ButtonCase {
    bool left, right, middle;
    int leftPressed, rightPressed, middlePressed;
};

class PressTests : public MouseTest, public ::testing::WithParamInterface<ButtonCase> {};

// The driver numbers the buttons 0 left, 1 right, 2 middle. Two held together count as neither, so
// each pair has to give 0 from all three wrappers.
TEST_P(PressTests, ReportOnlyOneButtonHeldAlone) {
    const ButtonCase &c = GetParam();
    Driver().Button(0, c.left);
    Driver().Button(1, c.right);
    Driver().Button(2, c.middle);
    EXPECT_EQ(LeftPressed(), c.leftPressed);
    EXPECT_EQ(RightPressed(), c.rightPressed);
    EXPECT_EQ(MiddlePressed(), c.middlePressed);
}

INSTANTIATE_TEST_SUITE_P(Mouse, PressTests,
                         ::testing::Values(ButtonCase{false, false, false, 0, 0, 0},
                                           ButtonCase{true, false, false, 1, 0, 0},
                                           ButtonCase{false, true, false, 0, 1, 0},
                                           ButtonCase{false, false, true, 0, 0, 1},
                                           ButtonCase{true, true, false, 0, 0, 0},
                                           ButtonCase{true, false, true, 0, 0, 0},
                                           ButtonCase{false, true, true, 0, 0, 0}));

TEST_F(MouseTest, ReleaseIsReportedOncePerRelease) {
    EXPECT_EQ(LeftReleased(), 0);
    Driver().Button(0, true);
    Driver().Button(0, false);
    // Asking about the right button must not use up the left one's release; reading the left one
    // does, so its second read gives 0.
    EXPECT_EQ(RightReleased(), 0);
    EXPECT_EQ(LeftReleased(), 1);
    EXPECT_EQ(LeftReleased(), 0);
}

TEST_F(MouseTest, PressInfoCountsPressesWhereTheyHappened) {
    Driver().Move(100, 50);
    Driver().Button(1, true);
    Driver().Button(1, false);
    Driver().Move(200, 60);
    Driver().Button(1, true);
    // Moving on with the button held must not change the reported place, which is that of the last
    // press, 200, 60.
    Driver().Move(300, 70);
    int buttons, count, x, y;
    Driver().PressInfo(1, buttons, count, x, y);
    // The state is a mask with bit 1 for the right button, still held, hence 2; the count of 2
    // covers both presses and is cleared by the query.
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 60);
    Driver().PressInfo(1, buttons, count, x, y);
    EXPECT_EQ(count, 0);
}

TEST_F(MouseTest, PositionStaysInTheFrameAndTheBoundaries) {
    // The screen is 640 by 350, so -5 is held at 0 and 1000 at 349.
    Driver().Move(-5, 1000);
    EXPECT_EQ(MouseX(), 0);
    EXPECT_EQ(MouseY(), 349);
    // The corners are given as x, y, x, y, which leaves 100 to 600 across and 20 to 300 down. Both
    // moves by the user and SetMousePos are held inside.
    SetBoundaries(600, 300, 100, 20); // either order
    Driver().Move(700, 0);
    EXPECT_EQ(MouseX(), 600);
    EXPECT_EQ(MouseY(), 20);
    SetMousePos(5, 5);
    EXPECT_EQ(MouseX(), 100);
    EXPECT_EQ(MouseY(), 20);
}

TEST_F(MouseTest, ExclusionAreaHidesUntilTheNextShow) {
    ShowMouse();
    Driver().Move(50, 50);
    SetExclusion(0, 0, 100, 100);
    EXPECT_FALSE(Driver().PointerVisible());
    Driver().Move(200, 200);
    EXPECT_TRUE(Driver().PointerVisible());
    Driver().Move(50, 50);
    // The show drops the area, so the pointer is visible at 50, 50, where it was hidden before.
    ShowMouse();
    EXPECT_TRUE(Driver().PointerVisible());
}

TEST_F(MouseTest, ResetCentresThePointer) {
    // Moves away from the middle first, so that the reset has something to change.
    Driver().Move(10, 10);
    ResetMouse();
    EXPECT_EQ(MouseX(), 320);
    EXPECT_EQ(MouseY(), 175);
}

} // namespace
