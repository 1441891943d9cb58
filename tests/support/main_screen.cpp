/*
 * Compares the screen with a drawn picture of it, one cell at a time. ExpectMainScreen turns each
 * picture row into code page 437 codes with Codes and passes every cell not skipped to ExpectCell,
 * which checks the character against the picture and the colour against the Colours and Fields
 * tables. A mismatch is reported with its position and the comparison goes on, so one run shows
 * all the wrong cells.
 */
#include "tests/support/main_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace testsupport {

namespace {

// x marks the cells of the author credit and of the contact line.
const char *const Picture[24] = {
    "                                Tarvik v0.1ß",
    "     ┌────┐ LPT#: ┌────┐      by: xxxxxxxxxxxxxx     ┌────┐ Transfer ┌────┐",
    "     │ ◄◄ │       │ ►► │    xxxxxxxxxxxxxxxxxxxxxx   │ ◄◄ │          │ ►► │",
    "     └────┘       └────┘                             └────┘ Delay ms └────┘",
    "                                  Tx ○  Rx ○",
    "         ┌────────────────────┐               ┌────────────────────────┐",
    "         │                    │               │ TI-86       Free:      │",
    "         ├─────────────┬──────┤/\\             ├─────────┬────────┬─────┤/\\",
    "         │             │      │/\\             │         │        │     │/\\",
    "         │             │      │               │         │        │     │",
    "         │             │      │    ┌─────┐    │         │        │     │",
    "         │             │      │    │ ►►► │    │         │        │     │",
    "         │             │      │    └─────┘    │         │        │     │",
    "         │             │      │               │         │        │     │",
    "         │             │      │    ┌─────┐    │         │        │     │",
    "         │             │      │    │ ◄◄◄ │    │         │        │     │",
    "         │             │      │    ├─────┤    │         │        │     │",
    "         │             │      │    │Group│    │         │        │     │",
    "         │             │      │    └─────┘    │         │        │     │",
    "         │             │      │\\/             │         │        │     │\\/",
    "         └─────────────┴──────┘\\/             └─────────┴────────┴─────┘\\/",
    "         ┌────────┐  ┌────────┐               ┌──────────┐  ┌──────────┐",
    "         │ Delete │  │ NewDir │               │  Update  │  │ ScrnShot │",
    "         └────────┘  └────────┘               └──────────┘  └──────────┘",
};

// A cell whose expected code is this one has its character left unchecked; its colour is still
// compared.
constexpr uint8_t Credit = 'x';

// Maps a multi-byte UTF-8 character of the picture to its single screen code. A new non-ASCII
// character in Picture needs an entry in Glyphs, or each of its bytes would count as a cell of its
// own.
struct Glyph {
    const char *utf8;
    uint8_t code;
};
const Glyph Glyphs[] = {{"┌", 218}, {"─", 196}, {"┐", 191}, {"│", 179}, {"└", 192},
                        {"┘", 217}, {"├", 195}, {"┤", 180}, {"┬", 194}, {"┴", 193},
                        {"◄", 17},  {"►", 16},  {"○", 9},   {"ß", 225}};

// The range covers the box-drawing entries of Glyphs, 179 to 218. The arrows (16, 17), the circle
// (9) and ß (225) lie outside it, so they need a span in Colours.
bool IsFrame(uint8_t code) {
    return code >= 179 && code <= 218;
}

// One picture row as 80 code page 437 codes.
std::basic_string<uint8_t> Codes(const char *row) {
    std::basic_string<uint8_t> codes;
    while (*row) {
        const Glyph *glyph = nullptr;
        for (const Glyph &g : Glyphs)
            if (strncmp(row, g.utf8, strlen(g.utf8)) == 0) glyph = &g;
        // The three bytes of "┌" become the one code 218 and row moves on by three; an ASCII
        // character is its own code and moves it by one.
        codes += glyph ? glyph->code : uint8_t(*row);
        row += glyph ? strlen(glyph->utf8) : 1;
    }
    // Picture rows stop at their last visible character; the rest of the line is expected to be
    // blank.
    codes.resize(80, ' ');
    return codes;
}

// Columns first to last of one row, both included and counted from 1, and the attribute expected
// there: background in the high four bits, foreground in the low four.
struct Span {
    int row, first, last, attr;
};

// The colours of the elements that are not frames (those are 9).
const Span Colours[] = {
    {1, 33, 38, 5},   {1, 40, 44, 5},   {2, 13, 17, 15},  {2, 31, 48, 8},   {3, 29, 50, 8},
    {3, 8, 9, 15},    {3, 21, 22, 15},  {3, 56, 57, 15},  {3, 72, 73, 15},  {2, 61, 68, 15},
    {4, 61, 68, 15},  {5, 35, 44, 15},  {7, 49, 53, 15},  {7, 61, 65, 15},  {8, 32, 33, 15},
    {9, 32, 33, 15},  {20, 32, 33, 15}, {21, 32, 33, 15}, {8, 73, 74, 15},  {9, 73, 74, 15},
    {20, 73, 74, 15}, {21, 73, 74, 15}, {12, 38, 40, 15}, {16, 38, 40, 15}, {18, 37, 41, 15},
    {23, 12, 17, 15}, {23, 24, 29, 15}, {23, 50, 55, 15}, {23, 63, 70, 15},
};
const Span Fields[] = {{3, 14, 16, 48}, {3, 63, 65, 48}};

// The attribute of the first span that holds the cell, or -1 when none does.
int SpanAttr(const Span *begin, const Span *end, int col, int row) {
    for (const Span *s = begin; s != end; ++s)
        if (s->row == row && s->first <= col && col <= s->last) return s->attr;
    return -1;
}

void ExpectCell(const pc::Cell &cell, uint8_t expected, int col, int row) {
    SCOPED_TRACE("column " + std::to_string(col) + ", row " + std::to_string(row));
    int colour = SpanAttr(std::begin(Colours), std::end(Colours), col, row);
    int field = SpanAttr(std::begin(Fields), std::end(Fields), col, row);
    if (expected != Credit) {
        EXPECT_EQ(cell.ch, expected);
    }
    // The order matters. Fields come first because their blanks have attribute 48, background 3,
    // which the rule for blanks would reject. Blanks come before Colours because a span may run
    // across one, such as column 34 of row 2, and a blank's foreground does not show. A visible
    // character that is neither a frame nor in a span is compared with -1 and so fails.
    if (field >= 0)
        EXPECT_EQ(cell.attr, field);
    else if (cell.ch == ' ')
        EXPECT_EQ(cell.attr >> 4, 0) << "a blank on black";
    else if (IsFrame(cell.ch) && colour < 0)
        EXPECT_EQ(cell.attr, 9);
    else
        EXPECT_EQ(cell.attr, colour);
}

} // namespace

void ExpectMainScreen(const pc::Screen &screen, const std::function<bool(int col, int row)> &skip) {
    for (int row = 1; row <= 25; ++row) {
        // Picture has 24 rows, so row 25 is made from an empty string, which Codes pads to 80
        // blanks.
        std::basic_string<uint8_t> codes = row <= 24 ? Codes(Picture[row - 1]) : Codes("");
        for (int col = 1; col <= 80; ++col)
            if (!skip || !skip(col, row))
                ExpectCell(screen.At(col - 1, row - 1), codes[col - 1], col, row);
    }
}

} // namespace testsupport
