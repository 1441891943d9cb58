/*
 * Forwards each call to the mouse driver of the machine pc::Pc() returns, keeping no state here;
 * the position and button readers poll the host for input first, so a loop that does nothing but
 * ask still gives the host its turn.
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
    // The button number only selects the press count, which is dropped; the state word covers all
    // buttons, so 0 serves all three callers.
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

int MouseX() {
    pc::Pc().PollInput();
    int buttons, x, y;
    Driver().Status(buttons, x, y);
    return x;
}

int MouseY() {
    pc::Pc().PollInput();
    int buttons, x, y;
    Driver().Status(buttons, x, y);
    return y;
}

// Compares the whole word, so left must be the only button held: left and right together make 3,
// and both functions return 0.
int LeftPressed() {
    return PressWord() == 1;
}
int RightPressed() {
    return PressWord() == 2;
}
int MiddlePressed() {
    return PressWord() == 4;
}

int LeftReleased() {
    return ReleaseCount(0) > 0;
}
int RightReleased() {
    return ReleaseCount(1) > 0;
}
int MiddleReleased() {
    return ReleaseCount(2) > 0;
}

void SetMousePos(int x, int y) {
    Driver().SetPosition(x, y);
}
void SetMouseSpeed(int x, int y) {
    Driver().SetSpeed(x, y);
}

void SetBoundaries(int x1, int y1, int x2, int y2) {
    Driver().SetHorizontalRange(x1, x2);
    Driver().SetVerticalRange(y1, y2);
}

void SetExclusion(int x1, int y1, int x2, int y2) {
    Driver().SetExclusion(x1, y1, x2, y2);
}
void ResetMouse() {
    Driver().SoftReset();
}
