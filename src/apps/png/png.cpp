/*
 * Writes the screen and one-bit pictures as PNG, and reads a PNG back into bits, through libpng's
 * simplified interface. The writers first spread their pixels into whole bytes and then pass the
 * buffer on; the reader goes the other way and packs eight pixels into a byte.
 */
#include "apps/png/png.h"

#include <png.h>

#include <vector>

namespace apps {

using pc::Screen;

namespace {

png_image Image(int width, int height, uint32_t format) {
    // Zeroed because libpng needs its opaque pointer null before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = format;
    return image;
}

bool WritePixels(const std::vector<uint8_t> &pixels, int width, int height, uint32_t format,
                 const std::string &path) {
    png_image image = Image(width, height, format);
    // The second 0 is the row stride, which tells libpng that rows follow each other without
    // padding.
    bool written = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
    png_image_free(&image);
    return written;
}

} // namespace

bool WritePng(const Screen &screen, const std::string &path) {
    std::vector<uint8_t> rgb;
    rgb.reserve(Screen::Width * Screen::Height * 3);
    for (int y = 0; y < Screen::Height; ++y) {
        for (int x = 0; x < Screen::Width; ++x) {
            uint32_t colour = pc::Palette[screen.Pixel(x, y)];
            // Red is the high byte: 0xAA5500 becomes AA, 55, 00.
            rgb.insert(rgb.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
        }
    }
    return WritePixels(rgb, Screen::Width, Screen::Height, PNG_FORMAT_RGB, path);
}

bool WriteBitsPng(const std::vector<uint8_t> &bits, int width, int height, std::FILE *file) {
    std::vector<uint8_t> gray;
    gray.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows join without padding, so width must be a multiple of 8. With width 128, pixel
            // (10, 2) is bit 266: byte 33, mask 0x20.
            bool dark = bits[size_t(y * width + x) / 8] & (0x80 >> (x % 8));
            gray.push_back(dark ? 0 : 255);
        }
    png_image image = Image(width, height, PNG_FORMAT_GRAY);
    bool written = png_image_write_to_stdio(&image, file, 0, gray.data(), 0, nullptr);
    png_image_free(&image);
    return written;
}

std::optional<Bits> ReadBitsPng(std::FILE *file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file)) return std::nullopt;
    // Set between the two read calls, so libpng converts any PNG to two bytes a pixel, grey then
    // alpha.
    image.format = PNG_FORMAT_GA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    Bits read{int(image.width), int(image.height), {}};
    // Rounded up to whole bytes: 10 pixels take 2, and the 6 spare bits stay 0.
    size_t rowBytes = (image.width + 7) / 8;
    read.bits.assign(rowBytes * image.height, 0);
    for (size_t y = 0; y < image.height; ++y)
        for (size_t x = 0; x < image.width; ++x) {
            const uint8_t *pixel = &pixels[(y * image.width + x) * 2];
            if (pixel[0] < 128 && pixel[1] >= 128)
                read.bits[y * rowBytes + x / 8] |= 0x80 >> (x % 8);
        }
    return read;
}

} // namespace apps
