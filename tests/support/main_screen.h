#pragma once
// The main screen as the program draws it at start-up, for comparing the screen cell by cell.
#include "pc/screen.h"

#include <functional>

namespace testsupport {

// Checks rows 1 to 25 against the picture of the main screen: every character (the author
// credit and contact cells only for their colour, 8), the colour of every element, a black
// background under every blank but the two setting fields (black on cyan), and row 25 blank.
// Cells for which skip is true are left out; positions are 1-based.
void ExpectMainScreen(const pc::Screen &screen,
                      const std::function<bool(int col, int row)> &skip = {});

} // namespace testsupport
