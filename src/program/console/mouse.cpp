/*
 * Reduces the mouse driver's several-valued answers to single numbers and truth values. Position
 * and button queries poll the host first, so a loop made only of them still sees changes; the
 * setters go straight to the driver. As MouseX and MouseY poll separately, a pair of calls can
 * straddle a movement.
 */
#include "console/mouse.h"

#include "pc/machine.h"

namespace {

pc::MouseDriver &Driver() {
    return pc::Pc().mouse;
}

// The button-state word of function 05h, after giving the host a chance to report.
int PressWord() {
    pc::Pc().PollInput();
    int buttons, count, x, y;
    // Only the state word is used, and it covers all the buttons, so asking about button 0 serves
    // the three callers.
    Driver().PressInfo(0, buttons, count, x, y);
    return buttons;
}

// The release count of function 06h for one button.
int ReleaseCount(int button) {
    pc::Pc().PollInput();
    int buttons, count, x, y;
    Driver().ReleaseInfo(button, buttons, count, x, y);
    return count;
}

} // namespace

void InitMouse() {
    Driver().Reset();
}
void ShowMouse() {
    Driver().Show();
}
void HideMouse() {
    Driver().Hide();
}

int16_t MouseX() {
    pc::Pc().PollInput();
    int buttons, x, y;
    Driver().Status(buttons, x, y);
    return int16_t(x);
}

int16_t MouseY() {
    pc::Pc().PollInput();
    int buttons, x, y;
    Driver().Status(buttons, x, y);
    return int16_t(y);
}

int16_t LeftPressed() {
    // The whole word is compared, not one bit: with left and right both down it is 3, and neither
    // counts as pressed.
    return PressWord() == 1;
}
int16_t RightPressed() {
    return PressWord() == 2;
}
int16_t MiddlePressed() {
    return PressWord() == 4;
}

int16_t LeftReleased() {
    return ReleaseCount(0) > 0;
}
int16_t RightReleased() {
    return ReleaseCount(1) > 0;
}
int16_t MiddleReleased() {
    return ReleaseCount(2) > 0;
}

void SetMousePos(int16_t x, int16_t y) {
    Driver().SetPosition(x, y);
}
void SetMouseSpeed(int16_t x, int16_t y) {
    Driver().SetSpeed(x, y);
}

void SetBoundaries(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The corners arrive as x, y pairs, but the driver takes one range per axis.
    Driver().SetHorizontalRange(x1, x2);
    Driver().SetVerticalRange(y1, y2);
}

void SetExclusion(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Driver().SetExclusion(x1, y1, x2, y2);
}
void ResetMouse() {
    Driver().SoftReset();
}

void WaitRelease() {
    while (LeftPressed()) {
    }
}
