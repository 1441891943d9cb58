// Programs and equations between their tokens and their text, both ways, for every kind of
// token the table has.
#include "formats/program_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes in hex, and 'c' for a character's own byte.
Bytes B(std::initializer_list<int> bytes) {
    // Each int is cut to its low byte, so a value above 255 would change without notice.
    return Bytes(bytes.begin(), bytes.end());
}

// Adds neither a length byte nor a closing zero; a case that needs them writes them with B.
Bytes Chars(const std::string &text) {
    return Bytes(text.begin(), text.end());
}

// Keeps the parts in the order given, so a case can alternate raw codes and characters.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The text includes a first line such as "compiled" where the bytes call for one.
struct Case {
    const char *what;
    std::string text;
    Bytes bytes;
};

// User names of 1 to 8 letters take codes 0x33 to 0x3A, the code giving the length, while 0x32,
// 0x3B and 0x3C are followed by a length byte. Numbers (0x44) and strings (0x2D) run to a zero
// byte. 0x6F parts lines and 0x6E is a colon within one. Plain text and AsmPrgm part their lines
// with 0xD6 instead.
const std::vector<Case> &Programs() {
    // Escapes appear where readable text would not pack back to the same bytes. The user name in
    // 33 'c' is one: a plain c packs to the token 3D 30. A string without its closing zero is
    // shown without its closing quote for the same reason.
    static const std::vector<Case> cases = {
        {"empty", ":\n", {}},
        {"commands and a string", ":ClLCD\n:Disp \"HI\"\n",
         Join({B({0xEC, 0x6F, 0xE9, 0x2D}), Chars("HI"), B({0})})},
        {"statements on one line", ":ClLCD:Pause\n", B({0xEC, 0x6E, 0xE2})},
        {"a line left empty", ":Pause\n:\n", B({0xE2, 0x6F})},
        {"names of every length", ":A+AB+ABC+ABCD+ABCDE+ABCDEF+ABCDEFG+ABCDEFGH\n",
         Join({B({0x33}), Chars("A"), B({0x60, 0x34}), Chars("AB"), B({0x60, 0x35}), Chars("ABC"),
               B({0x60, 0x36}), Chars("ABCD"), B({0x60, 0x37}), Chars("ABCDE"), B({0x60, 0x38}),
               Chars("ABCDEF"), B({0x60, 0x39}), Chars("ABCDEFG"), B({0x60, 0x3A}),
               Chars("ABCDEFGH")})},
        {"two names side by side", ":A B\n", Join({B({0x33}), Chars("A"), B({0x33}), Chars("B")})},
        {"system names of the three kinds", ":x+y1+corr\n",
         Join({B({0x32, 1}), Chars("x"), B({0x60, 0x3B, 2}), Chars("y1"), B({0x60, 0x3C, 4}),
               Chars("corr")})},
        {"a function and its argument", ":sin x\n", Join({B({0xAA, 0x32, 1}), Chars("x")})},
        {"a function in parentheses", ":sin(x)\n",
         Join({B({0xAA, 0x10, 0x32, 1}), Chars("x"), B({0x11})})},
        {"a unit conversion", ":5[unit ft>m]\n",
         Join({B({0x44}), Chars("5"), B({0, 0x3E, 2}), Chars("ft"), B({1}), Chars("m")})},
        {"a unit of other characters", ":[unit \\xB0C>K]\n",
         Join({B({0x3E, 2, 0xB0}), Chars("C"), B({1}), Chars("K")})},
        {"numbers and the store arrow", ":3.14->A:1E5->B\n",
         Join({B({0x44}), Chars("3.14"), B({0, 0x0B, 0x33}), Chars("A"), B({0x6E, 0x44}),
               Chars("1E5"), B({0, 0x0B, 0x33}), Chars("B")})},
        {"a negative number", ":[negative]5\n", Join({B({0xA1, 0x44}), Chars("5"), B({0})})},
        {"a number and a name", ":2A\n", Join({B({0x44}), Chars("2"), B({0, 0x33}), Chars("A")})},
        {"ten to a power, and ten raised", ":10^2:10 ^ 2\n",
         Join({B({0xA9, 0x44}), Chars("2"), B({0, 0x6E, 0x44}), Chars("10"), B({0, 0xF0, 0x44}),
               Chars("2"), B({0})})},
        {"labels", ":Lbl A1:Goto A1\n",
         Join({B({0xE0}), Chars("A1"), B({0, 0x6E, 0xE1}), Chars("A1"), B({0})})},
        {"the 3D table", ":xMin+[theta]Step+c\n",
         B({0x3D, 0x04, 0x60, 0x3D, 0x0B, 0x60, 0x3D, 0x30})},
        {"the 8E table", ":PxOn(1,2)\n",
         Join({B({0x8E, 0x00, 0x10, 0x44}), Chars("1"), B({0, 0x2F, 0x44}), Chars("2"),
               B({0, 0x11})})},
        {"symbols of other characters", ":90\xC2\xB0\n",
         Join({B({0x44}), Chars("90"), B({0, 0x48})})},
        {"a string of every kind of character", ":\"A\\x22B\\\\C\\xC1\"\n",
         Join({B({0x2D}), Chars("A\"B\\C"), B({0xC1, 0})})},
        {"a string that runs to the end", ":Disp \"HI\n", Join({B({0xE9, 0x2D}), Chars("HI")})},
        {"a code with no token", ":1\\xFF\n", Join({B({0x44}), Chars("1"), B({0, 0xFF})})},
        {"the second cSum", ":\\x8E\\x30\n", B({0x8E, 0x30})},
        {"a user name a token takes", ":\\x33\\x63\n", B({0x33, 'c'})},
        {"a name cut short by the end", ":\\x36\\x41\\x42\n", B({0x36, 'A', 'B'})},
        {"a prefix at the end", ":Pause\\x8E\n", B({0xE2, 0x8E})},
        {"a label with no end", ":\\xE0\\x41\\x6F\\x41\n", B({0xE0, 'A', 0x6F, 'A'})},
        {"edit-locked", "edit-locked\n:Disp 1\n",
         Join({B({0x8E, 0x29, 0xE9, 0x44}), Chars("1"), B({0})})},
        {"AsmPrgm", ":AsmPrgm\n:3E01\n:C9\n",
         Join({B({0x8E, 0x27, 0xD6}), Chars("3E01"), B({0xD6}), Chars("C9")})},
        {"AsmPrgm with hex on its line and a stray byte", ":AsmPrgm 3E\\x01\n",
         Join({B({0x8E, 0x27}), Chars("3E"), B({0x01})})},
        {"compiled", "compiled\n21 00 00 C9\n", B({0x8E, 0x28, 0x21, 0x00, 0x00, 0xC9})},
        {"plain text", "plain text\n:Hello, world\n:\\\\o/ \\x01\n",
         Join({B({0}), Chars("Hello, world"), B({0xD6}), Chars("\\o/ "), B({1})})},
        {"plain text, edit-locked", "plain text, edit-locked\n:Hi\n",
         Join({B({0, 0}), Chars("Hi")})},
    };
    return cases;
}

// Both directions are compared exactly, so every text here must be the very spelling ProgramText
// writes; looser input belongs with the typed cases.
TEST(ProgramText, EveryKindOfTokenBothWays) {
    for (const Case &c : Programs()) {
        EXPECT_EQ(formats::ProgramText(c.bytes), c.text) << c.what;
        formats::Packed packed = formats::PackProgram(c.text);
        // Checked before the bytes, so that a refusal shows its message.
        EXPECT_EQ(packed.error, "") << c.what;
        EXPECT_EQ(packed.bytes, c.bytes) << c.what;
    }
}

// The tokens are AA for sin, 32 01 'x' for the name, 60 for the plus, then 44 '2' 00 for the
// number.
TEST(ProgramText, EquationsAreTokensWithoutTheColons) {
    Bytes sinX = Join({B({0xAA, 0x32, 1}), Chars("x"), B({0x60, 0x44}), Chars("2"), B({0})});
    EXPECT_EQ(formats::TokensText(sinX, ""), "sin x+2\n");
    // The newline at the end closes the text and makes no 0x6F token.
    EXPECT_EQ(formats::PackTokens("sin x+2\n", "").bytes, sinX);
    // In a program a colon at the start of a line is dropped; in an equation it is a token, 0x6E.
    EXPECT_EQ(formats::PackTokens(":A\n", "").bytes, Join({B({0x6E, 0x33}), Chars("A")}));
}

// Tested in the packing direction alone, since these texts would come back in their standard
// spelling, with colons and spaces put in.
TEST(ProgramText, TypedTextTakesSpacesAndMissingColons) {
    // An open string before a line break gets its closing zero ahead of the 0x6F; without it the
    // line break would read as part of the string. An open string at the very end gets none.
    struct Typed {
        const char *text;
        Bytes bytes;
    } cases[] = {
        {"Disp\"HI\"", Join({B({0xE9, 0x2D}), Chars("HI"), B({0})})},
        {":  Pause  ", B({0xE2})},
        {"Pause\r\nStop\r\n", B({0xE2, 0x6F, 0xE3})},
        {"sinx", Join({B({0x36}), Chars("sinx")})}, // the longest reading: a name
        {"Fixed", Join({B({0x37}), Chars("Fixed")})},
        {"Disp \"open\n:Pause", Join({B({0xE9, 0x2D}), Chars("open"), B({0, 0x6F, 0xE2})})},
    };
    for (const Typed &c : cases) {
        formats::Packed packed = formats::PackProgram(c.text);
        EXPECT_EQ(packed.error, "") << c.text;
        EXPECT_EQ(packed.bytes, c.bytes) << c.text;
    }
}

TEST(ProgramText, TextThatIsNoProgramSaysWhere) {
    struct Bad {
        const char *text, *error;
    } cases[] = {
        {":Pause\n:Disp #", "line 2: cannot read '#'"},
        {":\\q", "line 1: cannot read '\\q'"},
        {"compiled\n21 0", "line 2: not bytes in hex"},
        {"plain text\n:\\z", "line 2: an escape that is not \\xNN, \\\\ or \\\""},
    };
    // Just the message is compared; what the bytes hold after a failure is left open.
    for (const Bad &c : cases)
        EXPECT_EQ(formats::PackProgram(c.text).error, c.error) << c.text;
}

} // namespace
