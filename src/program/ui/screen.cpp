// The main screen and its two setting fields.
#include "console/console.h"
#include "state/state.h"
#include "ui/ui.h"

#include <string>

namespace {

// clang-format off
// Rows 1 to 24 as code page 437 text, 80 cells each.
constexpr const char *ScreenText[24] = {
    "                                Tarvik v0.1\xE1                                    ",
    "     \xDA\xC4\xC4\xC4\xC4\xBF LPT#: \xDA\xC4\xC4\xC4\xC4\xBF      by: Tarvik authors     \xDA\xC4\xC4\xC4\xC4\xBF Transfer \xDA\xC4\xC4\xC4\xC4\xBF     ",
    "     \xB3 \x11\x11 \xB3       \xB3 \x10\x10 \xB3    contact via the README   \xB3 \x11\x11 \xB3          \xB3 \x10\x10 \xB3     ",
    "     \xC0\xC4\xC4\xC4\xC4\xD9       \xC0\xC4\xC4\xC4\xC4\xD9                             \xC0\xC4\xC4\xC4\xC4\xD9 Delay ms \xC0\xC4\xC4\xC4\xC4\xD9     ",
    "                                  Tx \x09  Rx \x09                                    ",
    "         \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF               \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF        ",
    "         \xB3                    \xB3               \xB3 TI-86       Free:      \xB3        ",
    "         \xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xB4/\\             \xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xB4/\\      ",
    "         \xB3             \xB3      \xB3/\\             \xB3         \xB3        \xB3     \xB3/\\      ",
    "         \xB3             \xB3      \xB3               \xB3         \xB3        \xB3     \xB3        ",
    "         \xB3             \xB3      \xB3    \xDA\xC4\xC4\xC4\xC4\xC4\xBF    \xB3         \xB3        \xB3     \xB3        ",
    "         \xB3             \xB3      \xB3    \xB3 \x10\x10\x10 \xB3    \xB3         \xB3        \xB3     \xB3        ",
    "         \xB3             \xB3      \xB3    \xC0\xC4\xC4\xC4\xC4\xC4\xD9    \xB3         \xB3        \xB3     \xB3        ",
    "         \xB3             \xB3      \xB3               \xB3         \xB3        \xB3     \xB3        ",
    "         \xB3             \xB3      \xB3    \xDA\xC4\xC4\xC4\xC4\xC4\xBF    \xB3         \xB3        \xB3     \xB3        ",
    "         \xB3             \xB3      \xB3    \xB3 \x11\x11\x11 \xB3    \xB3         \xB3        \xB3     \xB3        ",
    "         \xB3             \xB3      \xB3    \xC3\xC4\xC4\xC4\xC4\xC4\xB4    \xB3         \xB3        \xB3     \xB3        ",
    "         \xB3             \xB3      \xB3    \xB3Group\xB3    \xB3         \xB3        \xB3     \xB3        ",
    "         \xB3             \xB3      \xB3    \xC0\xC4\xC4\xC4\xC4\xC4\xD9    \xB3         \xB3        \xB3     \xB3        ",
    "         \xB3             \xB3      \xB3\\/             \xB3         \xB3        \xB3     \xB3\\/      ",
    "         \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xD9\\/             \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xD9\\/      ",
    "         \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF  \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF               \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF  \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF        ",
    "         \xB3 Delete \xB3  \xB3 NewDir \xB3               \xB3  Update  \xB3  \xB3 ScrnShot \xB3        ",
    "         \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9  \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9               \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9  \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9        ",
};

// The colour of every cell of ScreenText: 9 frames, f labels and glyphs (15), 5 the title,
// 8 the credit, c the setting fields (black on cyan); a blank is drawn on black, in the colour
// before it where that one is on black too.
constexpr const char *ScreenColours[24] = {
    "                                555555 55555                                    ",
    "     999999 fffff 999999      888 888888 8888888     999999 ffffffff 999999     ",
    "     9 ff 9  ccc  9 ff 9    8888888 888 888 888888   9 ff 9   ccc    9 ff 9     ",
    "     999999       999999                             999999 fffff ff 999999     ",
    "                                  ff f  ff f                                    ",
    "         9999999999999999999999               99999999999999999999999999        ",
    "         9                    9               9 fffff       fffff      9        ",
    "         9999999999999999999999ff             99999999999999999999999999ff      ",
    "         9             9      9ff             9         9        9     9ff      ",
    "         9             9      9               9         9        9     9        ",
    "         9             9      9    9999999    9         9        9     9        ",
    "         9             9      9    9 fff 9    9         9        9     9        ",
    "         9             9      9    9999999    9         9        9     9        ",
    "         9             9      9               9         9        9     9        ",
    "         9             9      9    9999999    9         9        9     9        ",
    "         9             9      9    9 fff 9    9         9        9     9        ",
    "         9             9      9    9999999    9         9        9     9        ",
    "         9             9      9    9fffff9    9         9        9     9        ",
    "         9             9      9    9999999    9         9        9     9        ",
    "         9             9      9ff             9         9        9     9ff      ",
    "         9999999999999999999999ff             99999999999999999999999999ff      ",
    "         9999999999  9999999999               999999999999  999999999999        ",
    "         9 ffffff 9  9 ffffff 9               9  ffffff  9  9 ffffffff 9        ",
    "         9999999999  9999999999               999999999999  999999999999        ",
};

// clang-format on

constexpr bool RowsOf80(const char *const (&rows)[24]) {
    // Unlike strlen, char_traits::length is constexpr in the standard library, which lets the
    // compiler do the counting.
    for (const char *row : rows)
        if (std::char_traits<char>::length(row) != 80) return false;
    return true;
}
// WriteCells reads both pictures with one index and no bounds check, so a row of another length
// would shift the cells against their colours or be read past its end. An edit that miscounts
// stops the build here.
static_assert(RowsOf80(ScreenText) && RowsOf80(ScreenColours));

// Turns a key of the colour picture into a text attribute: foreground in the low four bits,
// background from bit 4 up. So 48 is 3 * 16 + 0, black on cyan. A blank, or a key not listed,
// gives -1 and leaves the choice to WriteCells.
int CellAttr(char colourKey) {
    switch (colourKey) {
    case '9':
        return 9;
    case 'f':
        return 15;
    case '5':
        return 5;
    case '8':
        return 8;
    case 'c':
        return 48;
    default:
        return -1;
    }
}

// The text goes out through cputs rather than cprintf, so a percent sign in the picture would be
// plain text. The cursor ends up behind the run, which is where the next one has to start.
void WriteRun(int attr, const std::string &run) {
    textattr(attr);
    cputs(run.c_str());
}

// Lies outside the attribute range 0 to 255, so it cannot be mistaken for a real blankAttr.
constexpr int AsPictured = -1;

// Cells first..last of the screen in reading order (0 is column 1, row 1), one run per change
// of colour. A blank cell is drawn in blankAttr, or as the colour picture says.
void WriteCells(int first, int last, int blankAttr) {
    // This start value matters only to blanks ahead of the first coloured cell when drawing as
    // pictured; they come out in 7.
    int attr = blankAttr != AsPictured ? blankAttr : 7;
    std::string run;
    for (int i = first; i <= last; ++i) {
        // Index 170, for example, is 170 / 80 = 2 and 170 % 80 = 10: row 3, column 11, the right
        // edge of the first arrow box.
        int cell = CellAttr(ScreenColours[i / 80][i % 80]);
        // As pictured, a blank takes over the attribute before it and so does not break the run.
        // After a setting field that attribute is 48, which is not below 16, so the blank falls
        // back to 7; otherwise the cyan would spread to the right of the field.
        if (cell < 0) cell = blankAttr != AsPictured ? blankAttr : attr < 16 ? attr : 7;
        // The run collected so far must go out in its old colour before attr changes. On the full
        // screen the first run is 32 blanks in 7; the next, in 5, holds the title, the rest of row
        // 1 and the first 5 blanks of row 2.
        if (cell != attr && !run.empty()) {
            WriteRun(attr, run);
            run.clear();
        }
        attr = cell;
        run += ScreenText[i / 80][i % 80];
    }
    // No colour change follows the last run, so it has to be written here.
    WriteRun(attr, run);
}

// A setting between grey brackets, the value in light red.
void PutField(int col, const char *format, int value) {
    // Only the foreground is set below, so the field takes whatever background is in force. The
    // format must hold exactly one int conversion, and its width decides where the closing bracket
    // lands.
    gotoxy(col, 3);
    textcolor(8);
    cprintf("[");
    textcolor(12);
    cprintf(format, value);
    textcolor(8);
    cprintf("]");
}

} // namespace

// One pass in reading order with the cursor never placed: the wrap after column 80 carries
// each run on to the next row.
void ShowScreen() {
    // Covers indexes 0 to 1919, up to column 80 of row 24. The cursor must already stand at column
    // 1, row 1, because the first run is written wherever it is.
    WriteCells(0, 24 * 80 - 1, AsPictured);
    // The last run leaves the frame colour 9 in force; later text that sets no colour of its own
    // should start from plain grey on black.
    textattr(7);
}

// Takes columns and rows counted from 1, with row within 1 to 24 and columns within 1 to 80, as
// nothing checks them. Only the fixed picture comes back: list entries, thumbs and setting values
// must be drawn again afterwards. The attribute of the last run stays in force, unlike after
// ShowScreen.
void RestoreScreen(int row, int firstCol, int lastCol) {
    gotoxy(firstCol, row);
    // Blanks in 9 join the frames' runs, which keeps the number of writes low. Row 12, columns 19
    // to 58, is indexes 898 to 937 and takes three runs: 19 cells in 9, the 3 arrows in 15, then
    // 18 cells in 9.
    WriteCells((row - 1) * 80 + firstCol - 1, (row - 1) * 80 + lastCol - 1, 9);
}

// The picture holds only blanks in this place, so the value has to be put back after ShowScreen
// has run. A one-digit port fills columns 14 to 16, brackets included.
void PutLpt() {
    PutField(14, "%d", LptPort);
}

void PutDelay() {
    // The fixed width keeps the closing bracket at column 67 for values up to 999 and wipes old
    // digits: 5 after 120 is written as two blanks and a 5.
    PutField(63, "%3d", TransDelay);
}
