#pragma once
// PNG pictures: of the screen for the headless dumps, of the calculator's screen for a shot.
#include "pc/screen.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace apps {

// The 640x350 frame in the palette's colours; false when the file cannot be written.
bool WritePng(const pc::Screen &screen, const std::string &path);
// A monochrome picture, rows top to bottom, width / 8 bytes a row, the most significant bit
// leftmost, 1 dark, into a file open for writing; false when it cannot be written.
bool WriteBitsPng(const std::vector<uint8_t> &bits, int width, int height, std::FILE *file);

// A picture read from a PNG file open for reading, in the same bits (rows of (width + 7) / 8
// bytes): dark where a pixel is darker than middle grey and not transparent. None when the
// file is no PNG.
struct Bits {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
};
std::optional<Bits> ReadBitsPng(std::FILE *file);

} // namespace apps
