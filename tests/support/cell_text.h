#pragma once
#include "support/harness.h"

#include <string>

namespace testsupport {

// The code page 437 characters of one screen row, 1-based as gotoxy takes them.
inline std::string CellText(const Session &s, int col, int row, int length) {
    std::string text;
    for (int c = col; c < col + length; c++)
        text += char(s.Cell(c, row));
    return text;
}

} // namespace testsupport
