/*
 * Writes PNG pictures through libpng's simplified interface. Both writers build the whole picture
 * in memory first, WritePng as RGB from palette entries and WriteBitsPng as gray from packed bits,
 * then pass it on with a header from Image.
 */
#include "apps/png/png.h"

#include <png.h>

#include <vector>

namespace apps {

using pc::Screen;

namespace {

// The header must start zeroed, with the version set, or libpng refuses it.
png_image Image(int width, int height, uint32_t format) {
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
    // A row stride of 0 means rows follow each other without padding, as the buffer is filled.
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
            // The colour is 0xRRGGBB: 0xAA5500 gives AA, 55, 00.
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
            // With width 128, pixel (10, 1) is bit 138: byte 17, mask 0x20. The mask uses x alone,
            // so width must be a multiple of 8.
            bool dark = bits[size_t(y * width + x) / 8] & (0x80 >> (x % 8));
            gray.push_back(dark ? 0 : 255);
        }
    png_image image = Image(width, height, PNG_FORMAT_GRAY);
    bool written = png_image_write_to_stdio(&image, file, 0, gray.data(), 0, nullptr);
    png_image_free(&image);
    return written;
}

} // namespace apps
