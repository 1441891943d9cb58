#pragma once
#include <cstdint>
#include <string>

namespace pc {

// Colour i of the 16-colour palette as 0xRRGGBB.
extern const uint32_t Palette[16];
// The 8x14 code page 437 font the screen draws with, and the Unicode character of each code
// (both generated at build time from the console font).
extern const uint8_t Font437[256][14];
extern const char32_t Cp437Unicode[256];

// A code page 437 character as UTF-8, for text dumps.
std::string Cp437ToUtf8(uint8_t code);

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
};

// The EGA 640x350 16-colour frame, and the text drawn into it kept as 80x25 cells so that
// tests and dumps can read characters and attributes back.
class Screen {
  public:
    static constexpr int Width = 640, Height = 350, Cols = 80, Rows = 25;
    static constexpr int CellW = 8, CellH = 14;

    void SetMode(int mode); // 16: graphics, 3: colour text; both clear the screen
    int Mode() const { return mode_; }

    // col, row are 0-based here; draws the glyph and records the cell.
    void PutChar(int col, int row, uint8_t ch, uint8_t attr);
    // Moves every text row one up and blanks the last one in attr, as the BIOS scrolls.
    void ScrollUp(uint8_t attr);
    void SetPixel(int x, int y, uint8_t colour); // pixels outside the frame are ignored
    uint8_t Pixel(int x, int y) const { return pixels_[y][x]; }
    const Cell &At(int col, int row) const { return cells_[row][col]; }

    // Changes with every write, so a host presents only frames that differ.
    uint64_t Version() const { return version_; }

  private:
    int mode_ = 3;
    uint8_t pixels_[Height][Width] = {};
    Cell cells_[Rows][Cols];
    uint64_t version_ = 0;
};

} // namespace pc
