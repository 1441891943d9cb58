#pragma once
#include "pc/screen.h"

#include <string>

namespace testsupport {

// The code page 437 characters of length cells from (col, row), 1-based as gotoxy takes them.
inline std::string CellText(const pc::Screen &screen, int col, int row, int length) {
    std::string text;
    for (int c = col; c < col + length; c++)
        text += char(screen.At(c - 1, row - 1).ch);
    return text;
}

} // namespace testsupport
