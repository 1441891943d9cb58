// The screen's font: every glyph drawn and told apart, blocks and blanks as they should be.
#include "pc/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

bool Empty(int code) {
    return std::all_of(pc::Font437[code], pc::Font437[code] + 14,
                       [](uint8_t row) { return row == 0; });
}

// The glyphs the main screen is made of: the lamps, the arrows, the thumb, the version's ß and
// the single-line frames.
const std::vector<int> ScreenGlyphs = {9,   16,  17,  219, 225, 179, 180, 191,
                                       192, 193, 194, 195, 196, 217, 218};

TEST(Font, ScreenGlyphsAreDrawnAndDistinct) {
    std::set<std::vector<uint8_t>> seen;
    for (int code : ScreenGlyphs) {
        EXPECT_FALSE(Empty(code)) << code;
        seen.insert(std::vector<uint8_t>(pc::Font437[code], pc::Font437[code] + 14));
    }
    EXPECT_EQ(seen.size(), ScreenGlyphs.size());
}

TEST(Font, FullBlockFillsTheCell) {
    EXPECT_TRUE(std::all_of(pc::Font437[219], pc::Font437[219] + 14,
                            [](uint8_t row) { return row == 0xFF; }));
}

TEST(Font, BlankCodesAreEmpty) {
    for (int code : {0, 32, 255})
        EXPECT_TRUE(Empty(code)) << code;
}

// Console fonts tend to give arrows for the triangles; ours are mirror images of each other
// within the seven columns the PC's glyphs use, and differ from the arrows 26 and 27.
TEST(Font, TrianglesAreMirrorImages) {
    for (int row = 0; row < 14; ++row) {
        uint8_t right = pc::Font437[16][row], mirrored = 0;
        for (int col = 0; col < 7; ++col)
            if (right & (0x80 >> col)) mirrored |= 0x80 >> (6 - col);
        EXPECT_EQ(mirrored, pc::Font437[17][row]) << "row " << row;
    }
    EXPECT_FALSE(std::equal(pc::Font437[16], pc::Font437[16] + 14, pc::Font437[26]));
    EXPECT_FALSE(std::equal(pc::Font437[17], pc::Font437[17] + 14, pc::Font437[27]));
}

struct Utf8Case {
    uint8_t code;
    const char *text;
};

class Utf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, DumpsShowTheCharacter) {
    EXPECT_EQ(pc::Cp437ToUtf8(GetParam().code), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Font, Utf8,
                         ::testing::Values(Utf8Case{'A', "A"}, Utf8Case{9, "○"}, Utf8Case{16, "►"},
                                           Utf8Case{17, "◄"}, Utf8Case{196, "─"},
                                           Utf8Case{218, "┌"}, Utf8Case{219, "█"},
                                           Utf8Case{225, "ß"}, Utf8Case{130, "é"}));

} // namespace
