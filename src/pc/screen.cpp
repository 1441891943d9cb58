/*
 * Draws text and pixels into one frame of palette indices, one byte per pixel. PutChar also
 * records the character in a cell grid, which SetPixel never touches, so the cells tell what text
 * was written and not what later covered it.
 */
#include "pc/screen.h"

#include <algorithm>
#include <cstring>

namespace pc {

const uint32_t Palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

std::string Cp437ToUtf8(uint8_t code) {
    char32_t c = Cp437Unicode[code];
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else {
        // Three bytes reach U+FFFF: U+2588 becomes E2 96 88.
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

void Screen::SetMode(int mode) {
    mode_ = mode;
    std::memset(pixels_, 0, sizeof pixels_);
    std::fill(&cells_[0][0], &cells_[0][0] + Rows * Cols, Cell{});
    ++version_;
}

void Screen::PutChar(int col, int row, uint8_t ch, uint8_t attr) {
    if (col < 0 || col >= Cols || row < 0 || row >= Rows) return;
    cells_[row][col] = {ch, attr};
    // Attribute 0x1F gives colour 15 on colour 1. All four high bits go to the background, so bit
    // 7 brightens it and nothing blinks.
    uint8_t fg = attr & 15, bg = attr >> 4;
    for (int y = 0; y < CellH; ++y) {
        uint8_t bits = Font437[ch][y];
        uint8_t *line = &pixels_[row * CellH + y][col * CellW];
        for (int x = 0; x < CellW; ++x)
            line[x] = bits & (0x80 >> x) ? fg : bg;
    }
    ++version_;
}

void Screen::ScrollUp(uint8_t attr) {
    // Source and destination overlap, which memmove allows and memcpy does not. Pixels set by
    // SetPixel scroll along with the text.
    std::memmove(&pixels_[0][0], &pixels_[CellH][0], sizeof(pixels_[0]) * (Height - CellH));
    std::memmove(&cells_[0][0], &cells_[1][0], sizeof(cells_[0]) * (Rows - 1));
    for (int col = 0; col < Cols; ++col)
        PutChar(col, Rows - 1, ' ', attr);
    ++version_;
}

void Screen::SetPixel(int x, int y, uint8_t colour) {
    if (x < 0 || x >= Width || y < 0 || y >= Height) return;
    pixels_[y][x] = colour & 15;
    ++version_;
}

} // namespace pc
