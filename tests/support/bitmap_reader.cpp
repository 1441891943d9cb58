/*
 * Decodes an uncompressed palette bitmap held in memory into its header fields, its palette and a
 * top-down grid of colours. ReadBitmap checks the signature and header first, then that the
 * palette and the pixel rows fit in the bytes before it reads them. Fields are stored as they are
 * read, so a failed call can leave the result partly filled.
 */
#include "tests/support/bitmap_reader.h"

#include <cstdlib>

namespace testsupport {

namespace {

// Little-endian; the caller makes sure four bytes are there. The top byte is widened first because
// shifting an int of 0x80 or more by 24 would reach the sign bit.
uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t> &b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

bool Fail(std::string &error, const char *why) {
    error = why;
    return false;
}

} // namespace

bool ReadBitmap(const std::vector<uint8_t> &bytes, Bitmap &bmp, std::string &error) {
    // 54 bytes are the 14-byte file header and a 40-byte information header, which covers every
    // fixed offset read below.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return Fail(error, "no bitmap signature");
    bmp.fileSize = U32(bytes, 2);
    bmp.dataOffset = U32(bytes, 10);
    bmp.infoSize = U32(bytes, 14);
    bmp.width = int32_t(U32(bytes, 18));
    bmp.height = int32_t(U32(bytes, 22));
    bmp.planes = U16(bytes, 26);
    bmp.bitsPerPixel = U16(bytes, 28);
    bmp.compression = U32(bytes, 30);
    bmp.imageSize = U32(bytes, 34);
    bmp.xPixelsPerMetre = int32_t(U32(bytes, 38));
    bmp.yPixelsPerMetre = int32_t(U32(bytes, 42));
    bmp.coloursUsed = U32(bytes, 46);
    bmp.importantColours = U32(bytes, 50);
    if (bmp.infoSize < 40 || bmp.compression != 0 || bmp.planes != 1)
        return Fail(error, "unsupported information header");
    if (bmp.bitsPerPixel != 1 && bmp.bitsPerPixel != 4 && bmp.bitsPerPixel != 8)
        return Fail(error, "unsupported depth");
    if (bmp.width <= 0 || bmp.height == 0) return Fail(error, "empty picture");

    // A count of 0 stands for a full palette, such as 16 entries at 4 bits.
    size_t entries = bmp.coloursUsed ? bmp.coloursUsed : size_t(1) << bmp.bitsPerPixel;
    size_t paletteAt = 14 + bmp.infoSize;
    if (paletteAt + 4 * entries > bytes.size()) return Fail(error, "palette beyond the file");
    bmp.palette.clear();
    for (size_t i = 0; i < entries; i++) {
        const uint8_t *p = &bytes[paletteAt + 4 * i]; // blue, green, red, reserved
        bmp.palette.push_back(uint32_t(p[2]) << 16 | p[1] << 8 | p[0]);
    }

    size_t rows = size_t(std::abs(bmp.height));
    // Rows are padded to 4 bytes: 10 pixels of 4 bits are 40 bits, and (40 + 31) / 32 * 4 gives 8.
    size_t stride = (size_t(bmp.width) * bmp.bitsPerPixel + 31) / 32 * 4;
    if (bmp.dataOffset + rows * stride > bytes.size()) return Fail(error, "pixels beyond the file");
    bmp.rgb.assign(rows, std::vector<uint32_t>(size_t(bmp.width)));
    for (size_t stored = 0; stored < rows; stored++) {
        size_t row = bmp.height > 0 ? rows - 1 - stored : stored;
        const uint8_t *line = &bytes[bmp.dataOffset + stored * stride];
        for (size_t x = 0; x < size_t(bmp.width); x++) {
            size_t bit = x * bmp.bitsPerPixel;
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 starts at bit 4, so
            // the shift is 0 and the low half is taken.
            unsigned index =
                line[bit / 8] >> (8 - bmp.bitsPerPixel - bit % 8) & ((1u << bmp.bitsPerPixel) - 1);
            // A palette may hold fewer colours than the depth can index.
            if (index >= bmp.palette.size()) return Fail(error, "pixel outside the palette");
            bmp.rgb[row][x] = bmp.palette[index];
        }
    }
    return true;
}

} // namespace testsupport
