/*
 * Keeps the pointer and button state that a host feeds in through Move and Button and that the
 * program reads through the driver functions. Every position change outside a reset passes through
 * SetPosition, which holds it inside the current range. Button logs each press or release in a
 * per-button record, and PressInfo or ReleaseInfo empties the count as it reads. Only Move and
 * Button raise the version, so the program's own calls don't count as input.
 */
#include "pc/mousedriver.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace pc {

int MouseDriver::Reset() {
    SoftReset();
    return -1;
}

void MouseDriver::SoftReset() {
    // The reset leaves buttons_ alone, so a button held across it still counts its release
    // afterwards.
    level_ = -1;
    std::fill(std::begin(presses_), std::end(presses_), Record{});
    std::fill(std::begin(releases_), std::end(releases_), Record{});
    minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 349;
    excluding_ = false;
    // The added 1 rounds the centre up: (0 + 639 + 1) / 2 is 320 and (0 + 349 + 1) / 2 is 175.
    x_ = (minX_ + maxX_ + 1) / 2, y_ = (minY_ + maxY_ + 1) / 2;
}

// Showing the pointer also ends an exclusion area, as the real driver does.
void MouseDriver::Show() {
    // Hides nest: after two from level 0 the level is -2, and it takes two shows to bring the
    // pointer back.
    if (level_ < 0) ++level_;
    excluding_ = false;
}

void MouseDriver::Hide() {
    --level_;
}

void MouseDriver::Status(int &buttons, int &x, int &y) const {
    buttons = buttons_;
    x = x_;
    y = y_;
}

void MouseDriver::SetPosition(int x, int y) {
    x_ = std::clamp(x, minX_, maxX_);
    y_ = std::clamp(y, minY_, maxY_);
}

void MouseDriver::Take(Record &record, int &count, int &x, int &y) {
    count = record.count;
    x = record.x;
    y = record.y;
    // The position stays when the count is cleared, so a second query reports 0 presses at the
    // last place.
    record.count = 0;
}

// A button number the driver does not have reports no presses, and the current position.
void MouseDriver::PressInfo(int button, int &buttons, int &count, int &x, int &y) {
    buttons = buttons_;
    count = 0, x = x_, y = y_;
    if (button >= 0 && button < Buttons) Take(presses_[button], count, x, y);
}

void MouseDriver::ReleaseInfo(int button, int &buttons, int &count, int &x, int &y) {
    buttons = buttons_;
    count = 0, x = x_, y = y_;
    if (button >= 0 && button < Buttons) Take(releases_[button], count, x, y);
}

// The driver takes the two ends in either order.
void MouseDriver::SetHorizontalRange(int min, int max) {
    if (min > max) std::swap(min, max);
    minX_ = min, maxX_ = max;
    // Clamps the pointer into the new range at once, without waiting for the next move.
    SetPosition(x_, y_);
}

void MouseDriver::SetVerticalRange(int min, int max) {
    if (min > max) std::swap(min, max);
    minY_ = min, maxY_ = max;
    SetPosition(x_, y_);
}

void MouseDriver::SetExclusion(int x1, int y1, int x2, int y2) {
    excluding_ = true;
    exX1_ = std::min(x1, x2), exX2_ = std::max(x1, x2);
    exY1_ = std::min(y1, y2), exY2_ = std::max(y1, y2);
}

// The hosts feed absolute positions, so the mickey ratio has nothing to scale.
void MouseDriver::SetSpeed(int, int) {}

void MouseDriver::Move(int x, int y) {
    int oldX = x_, oldY = y_;
    SetPosition(x, y);
    if (x_ != oldX || y_ != oldY) ++version_;
}

void MouseDriver::Button(int button, bool down) {
    if (button < 0 || button >= Buttons) return;
    int bit = 1 << button;
    // Repeats of the same state stop here; the XOR below would otherwise flip the bit the wrong
    // way.
    if (bool(buttons_ & bit) == down) return;
    buttons_ ^= bit;
    Record &record = down ? presses_[button] : releases_[button];
    record = {record.count + 1, x_, y_};
    ++version_;
}

bool MouseDriver::PointerVisible() const {
    bool excluded = excluding_ && x_ >= exX1_ && x_ <= exX2_ && y_ >= exY1_ && y_ <= exY2_;
    return level_ == 0 && !excluded;
}

} // namespace pc
