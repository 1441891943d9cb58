#pragma once
// Reading back, field by field, the bitmap files a screen capture writes.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// An uncompressed Windows bitmap of 1, 4 or 8 bits per pixel, read from its own fields.
struct Bitmap {
    uint32_t fileSize = 0, dataOffset = 0, infoSize = 0, imageSize = 0;
    int32_t width = 0, height = 0; // height as stored: positive means bottom-up rows
    uint16_t planes = 0, bitsPerPixel = 0;
    uint32_t compression = 0;
    int32_t xPixelsPerMetre = 0, yPixelsPerMetre = 0;
    uint32_t coloursUsed = 0, importantColours = 0;
    std::vector<uint32_t> palette;          // 0xRRGGBB
    std::vector<std::vector<uint32_t>> rgb; // [row][column], top row first
};

// False (with the reason in error) when the bytes are not such a bitmap.
bool ReadBitmap(const std::vector<uint8_t> &bytes, Bitmap &bitmap, std::string &error);

} // namespace testsupport
