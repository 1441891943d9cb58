// Variables between their bytes and the text view shows and pack reads: numbers, lists,
// vectors, matrices, strings, equations, programs, pictures, and bytes of no known layout.
#include "formats/contents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using formats::Variable;
using Bytes = std::vector<uint8_t>;

// Lays out a ten-byte number: flags, the exponent as a 16-bit word with 0xFC00 standing for zero,
// then two decimal digits to a byte. The copy checks no length, so digits may hold at most seven
// bytes.
Bytes Real(std::initializer_list<uint8_t> digits, int exponent, uint8_t flags = 0) {
    // Starting from zeros lets a case give just its leading digits.
    Bytes bytes(10, 0);
    bytes[0] = flags;
    // Low byte first: exponent -1 makes 0xFBFF, stored as FF FB.
    bytes[1] = uint8_t(0xFC00 + exponent);
    bytes[2] = uint8_t((0xFC00 + exponent) >> 8);
    std::copy(digits.begin(), digits.end(), bytes.begin() + 3);
    return bytes;
}

// Appends the parts in order and adds nothing between them, so a case has to spell out its own
// count or dimension bytes, as {3, 0} before three reals.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes One = Real({0x10}, 0), Two = Real({0x20}, 0), Three = Real({0x30}, 0),
            Four = Real({0x40}, 0), MinusHalf = Real({0x50}, -1, 0x80);

// One variable and its text, which must hold in both directions.
struct Case {
    const char *what;
    Variable variable;
    std::string text; // after the header line
};

// Lists, strings, equations and programs open with a two-byte count, low byte first; vectors and
// matrices with columns, then rows, so {2, 3} and six reals print as three rows of two. Data that
// breaks its layout falls back to a hex dump: a list counting 2 but holding one real has 12 bytes
// where 22 are due.
const std::vector<Case> &Cases() {
    static const std::vector<Case> cases = {
        {"a real", {0x00, "A", MinusHalf}, "-0.5\n"},
        {"a complex", {0x01, "Z", Join({Real({0x30}, 0, 1), Real({0x40}, 0, 0x81)})}, "3-4i\n"},
        {"a constant", {0x08, "G", Real({0x98, 0x06, 0x65}, 0)}, "9.80665\n"},
        {"a list", {0x04, "L", Join({{3, 0}, One, Two, MinusHalf})}, "{1,2,-0.5}\n"},
        {"an empty list", {0x04, "L", {0, 0}}, "{}\n"},
        {"a complex list",
         {0x05, "L", Join({{1, 0}, Real({0x10}, 0, 1), Real({0x20}, 0, 1)})},
         "{1+2i}\n"},
        {"a vector", {0x02, "V", Join({{1, 2}, One, Two})}, "[1,2]\n"},
        {"a matrix of 2 columns and 3 rows",
         {0x06, "M", Join({{2, 3}, One, Two, Three, Four, One, Two})},
         "[[1,2]\n [3,4]\n [1,2]]\n"},
        {"a string",
         {0x0C, "S", {6, 0, 'H', 'i', '"', '\\', 0xC1, '!'}},
         "\"Hi\\x22\\\\\\xC1!\"\n"},
        {"an equation", {0x0A, "y1", {4, 0, 0xAA, 0x32, 1, 'x'}}, "sin x\n"},
        {"a program", {0x12, "P", {3, 0, 0xEC, 0x6F, 0xE2}}, ":ClLCD\n:Pause\n"},
        {"a list whose length says otherwise",
         {0x04, "L", Join({{2, 0}, One})},
         "# bytes\n02 00 00 00 FC 10 00 00 00 00 00 00\n"},
        {"a real of a digit no decimal digit",
         {0x00, "A", Real({0x1A}, 0)},
         "# bytes\n00 00 FC 1A 00 00 00 00 00 00\n"},
        {"a matrix of columns but no rows", {0x06, "M", {3, 0}}, "# bytes\n03 00\n"},
        {"a matrix of rows but no columns", {0x06, "M", {0, 2}}, "[[]\n []]\n"},
        {"graph settings", {0x0D, "GDB", {1, 2, 3}}, "# bytes\n01 02 03\n"},
    };
    return cases;
}

// The dumped cases make the round trip too, so even malformed data has to come back byte for byte.
TEST(Contents, EveryKindBothWays) {
    for (const Case &c : Cases()) {
        EXPECT_EQ(formats::ContentsText(c.variable), c.text) << c.what;
        std::string text = formats::HeaderLine(c.variable) + "\n" + c.text;
        // With no type and an empty name passed in, both can come just from the header line.
        formats::PackedVariable packed = formats::PackVariable(text, std::nullopt, "");
        EXPECT_EQ(packed.error, "") << c.what;
        EXPECT_EQ(packed.variable, c.variable) << c.what;
    }
}

// The size is that of the whole data, count bytes included: {3, 0, 1, 2, 3} gives 5.
TEST(Contents, TheHeaderNamesTypeAndSize) {
    EXPECT_EQ(formats::HeaderLine({0x12, "HELLO", {3, 0, 1, 2, 3}}), "HELLO\tprogram\t5");
    EXPECT_EQ(formats::HeaderLine({0x05, "L", {}}), "L\tcomplex list\t0");
    // A raw tab in the name would split the header's fields, so it is escaped. A type without a
    // word of its own shows its number in hex.
    EXPECT_EQ(formats::HeaderLine({0x1B, "a\tb", {}}), "a\\x09b\ttype 1B\t0");
    // A leading colon is escaped because a line that starts with one is read as program text, not
    // as a header.
    EXPECT_EQ(formats::HeaderLine({0x00, ":a", {}}), "\\x3Aa\treal\t0");
}

TEST(Contents, WithoutAHeaderTheExtensionsTypeHoldsAndRealKindsTakeComplexValues) {
    // One complex element turns the whole list complex: type 0x04 becomes 0x05, and the plain 1 is
    // stored as 1+0i.
    formats::PackedVariable list = formats::PackVariable("{1, 2+0i}", formats::type::List, "L");
    EXPECT_EQ(list.error, "");
    EXPECT_EQ(list.variable.type, 0x05);
    EXPECT_EQ(formats::ContentsText(list.variable), "{1+0i,2+0i}\n");
    // With a header its type holds.
    EXPECT_NE(formats::PackVariable("L\tlist\t0\n{1+2i}\n", std::nullopt, "").error, "");
    // The size is only for the reader.
    EXPECT_EQ(formats::PackVariable("L\tlist\r\n{1,2}\r\n", std::nullopt, "").error, "");
    // No size with CRLF line ends on one side, a wrong size on the other: both must pack to equal
    // variables.
    EXPECT_EQ(formats::PackVariable("L\tlist\r\n{1,2}\r\n", std::nullopt, "").variable,
              formats::PackVariable("L\tlist\t999\n{1,2}\n", std::nullopt, "").variable);
    EXPECT_EQ(formats::PackVariable("{1}", std::nullopt, "L").error,
              "no header line (NAME, TAB, TYPE, TAB, SIZE) and no type from -o");
    EXPECT_EQ(formats::PackVariable("1", formats::type::Real, "").error,
              "no name: give -o NAME.86x or a header line");
    EXPECT_EQ(formats::PackVariable("1", formats::type::Real, "NINECHARS").error,
              "a name has 1 to 8 characters");
}

// Syntax errors give the line and quote the text from where reading stopped; errors about the
// whole value, such as uneven rows, carry no line.
TEST(Contents, TextThatIsNotTheTypesSaysWhere) {
    struct Bad {
        uint8_t type;
        const char *text, *error;
    } cases[] = {
        {0x04, "{1,2", "line 1: expected ',' or '}' at the end"},
        {0x04, "{1,\n x}", "line 2: expected a number at 'x}'"},
        {0x06, "[[1,2]\n [3]]", "rows of different lengths"},
        {0x00, "1 2", "line 1: more than the value at '2'"},
        {0x00, "1E1000", "line 1: out of range: the exponent goes from -999 to 999 at '1E1000'"},
        {0x0C, "\"open", "a string is \"...\" on one line, with \\\" \\\\ and \\xNN escapes"},
        {0x11, "x", "a picture is packed from a PNG of 128x63 pixels"},
        {0x0D, "1 2", "a type 0D is packed from its bytes in hex, after a line '# bytes'"},
    };
    for (const Bad &c : cases)
        EXPECT_EQ(formats::PackVariable(c.text, c.type, "A").error, c.error) << c.text;
    // Lines count from the header.
    EXPECT_EQ(formats::PackVariable("L\tlist\t0\n{1,\nx}", std::nullopt, "").error,
              "line 3: expected a number at 'x}'");
}

TEST(Contents, SeveralVariablesPartAtTheirHeaders) {
    using Texts = std::vector<std::string_view>;
    // The blank line before the second header belongs to neither text. The parentheses around
    // Texts{...} keep the macro from splitting its argument at the commas.
    EXPECT_EQ(formats::VariableTexts("A\treal\t10\n1\n\nP\tprogram\t2\n:\n:\n"),
              (Texts{"A\treal\t10\n1\n", "P\tprogram\t2\n:\n:\n"}));
    // A program's empty last line stays its own.
    EXPECT_EQ(formats::VariableTexts("P\tprogram\t3\n:Pause\n:\n\nA\treal\n1\n"),
              (Texts{"P\tprogram\t3\n:Pause\n:\n", "A\treal\n1\n"}));
    EXPECT_EQ(formats::VariableTexts("{1,2}\n"), (Texts{"{1,2}\n"}));
    // Tabs and even a type word after a colon start no new variable.
    EXPECT_EQ(formats::VariableTexts(":A\tB\n:Disp\tstring\n"), (Texts{":A\tB\n:Disp\tstring\n"}));
}

TEST(Contents, RoundingIsSaid) {
    // The final 49 lies past the fourteen digits a number holds and is under half a unit of the
    // last one, so the value drops to 1.
    formats::PackedVariable packed =
        formats::PackVariable("{1.000000000000049,2}", formats::type::List, "L");
    EXPECT_EQ(packed.error, "");
    // One rounded element marks the whole variable, yet it is no error.
    EXPECT_TRUE(packed.rounded);
    EXPECT_EQ(formats::ContentsText(packed.variable), "{1,2}\n");
}

TEST(Contents, CsvBothWays) {
    Variable matrix{0x06, "M", Join({{2, 2}, One, Two, Three, Four})};
    EXPECT_EQ(formats::ContentsCsv(matrix), "1,2\n3,4\n");
    // A space after a comma, CRLF and an empty last line are all accepted.
    EXPECT_EQ(formats::PackCsv("1, 2\r\n3,4\n\n", 0x06, "M").variable, matrix);
    Variable list{0x04, "L", Join({{3, 0}, One, Two, Three})};
    EXPECT_EQ(formats::ContentsCsv(list), "1\n2\n3\n");
    EXPECT_EQ(formats::PackCsv("1\n2\n3\n", 0x04, "L").variable, list);
    // A list is written one value to a line but may also be read from a single row.
    EXPECT_EQ(formats::PackCsv("1,2,3", 0x04, "L").variable, list);
    // A single real has no CSV form, so the result is empty.
    EXPECT_FALSE(formats::ContentsCsv({0x00, "A", One}));
    EXPECT_EQ(formats::PackCsv("1", 0x0C, "S").error, "CSV makes a list, a vector or a matrix");
}

TEST(Contents, PicturesAreTheirPixels) {
    // One bit per pixel: 128 * 63 / 8 = 1008 bytes.
    Bytes bits(1008);
    // Marking the first and the last bit shows up a loss at either end, and gives the count of 2
    // dark pixels expected below.
    bits[0] = 0x80;
    bits[1007] = 0x01;
    Bytes data = formats::PictureData(bits);
    EXPECT_EQ(data.size(), 1010u);
    // The two bytes in front hold the bitmap's length, low byte first: 1008 is 0x03F0, stored as
    // F0 03.
    EXPECT_EQ(data[0] | data[1] << 8, 1008);
    EXPECT_EQ(formats::PictureBits(data), bits);
    EXPECT_EQ(formats::ContentsText({0x11, "PIC", data}), "a picture of 128x63 pixels, 2 dark\n");
    // The size is right, but the length word says 0 instead of 1008, so this is no picture.
    EXPECT_FALSE(formats::PictureBits(Bytes(1010)));
}

} // namespace
