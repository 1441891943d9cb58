#pragma once
// The screen's text read back: cells, and the link's notice.
#include "pc/screen.h"

#include <sstream>
#include <string>

namespace testsupport {

// The code page 437 characters of length cells from (col, row), 1-based as gotoxy takes them.
inline std::string CellText(const pc::Screen &screen, int col, int row, int length) {
    std::string text;
    for (int c = col; c < col + length; c++)
        text += char(screen.At(c - 1, row - 1).ch);
    return text;
}

// The link's notice as it reads: the words of its two rows between the panes.
inline std::string NoticeText(const pc::Screen &screen) {
    std::istringstream rows(CellText(screen, 32, 6, 15) + ' ' + CellText(screen, 32, 7, 15));
    std::string text, word;
    while (rows >> word)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

} // namespace testsupport
