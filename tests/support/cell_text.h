#pragma once
#include "support/harness.h"

#include <sstream>
#include <string>

namespace testsupport {

// The code page 437 characters of one screen row, 1-based as gotoxy takes them.
inline std::string CellText(const Session &s, int col, int row, int length) {
    std::string text;
    for (int c = col; c < col + length; c++)
        text += char(s.Cell(c, row));
    return text;
}

// The link's notice as it reads: the words of its two rows between the panes.
inline std::string NoticeText(const Session &s) {
    std::istringstream rows(CellText(s, 32, 6, 15) + ' ' + CellText(s, 32, 7, 15));
    std::string text, word;
    while (rows >> word)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

} // namespace testsupport
