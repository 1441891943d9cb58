// Numbers between their text and their BCD bytes, both ways, and what reading text rounds or
// refuses.
#include "formats/number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using formats::Real;

// Steps three characters at a time, two digits and a space, so the pairs need exactly one
// separator. "00 02 FC" gives three bytes.
std::vector<uint8_t> FromHex(const std::string &hex) {
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 3)
        bytes.push_back(uint8_t(std::stoi(hex.substr(at, 2), nullptr, 16)));
    return bytes;
}

// The buffer is sized beforehand because EncodeReal gets a bare pointer. With half set, the flag
// byte also carries bit 0, the mark of a complex value's part.
std::vector<uint8_t> Encoded(const Real &real, bool half = false) {
    std::vector<uint8_t> bytes(formats::RealBytes);
    formats::EncodeReal(real, half, bytes.data());
    return bytes;
}

// For text that must be a number to its last character. If reading fails, the expectation records
// it and a default Real is returned, so the caller's test goes on without opening an empty
// optional.
Real Read(const std::string &text) {
    formats::RealRead read = formats::ReadReal(text);
    EXPECT_TRUE(read.real) << text << ": " << read.error;
    EXPECT_EQ(read.length, text.size()) << text;
    return read.real.value_or(Real{});
}

// For "-1.2E-5" the bytes are 80 for the sign, FB FB for 0xFC00 - 5 with the low byte first, then
// the digits 12 and zeros.
struct Case {
    const char *text;
    const char *bytes;
};

// The text as the calculator writes the number, and its ten bytes.
const Case Reals[] = {
    {"0", "00 00 FC 00 00 00 00 00 00 00"},
    {"3.1415926535898", "00 00 FC 31 41 59 26 53 58 98"},
    {"123", "00 02 FC 12 30 00 00 00 00 00"},
    {"-123", "80 02 FC 12 30 00 00 00 00 00"},
    {"6.28318530718", "00 00 FC 62 83 18 53 07 18 00"},
    {"-1.2E-5", "80 FB FB 12 00 00 00 00 00 00"},
    {"0.001", "00 FD FB 10 00 00 00 00 00 00"},
    {"-0.0425", "80 FE FB 42 50 00 00 00 00 00"},
    {"12345678901.234", "00 0A FC 12 34 56 78 90 12 34"},
    {"100000000000", "00 0B FC 10 00 00 00 00 00 00"},
    {"1.2345678901234E13", "00 0D FC 12 34 56 78 90 12 34"},
    {"1E999", "00 E7 FF 10 00 00 00 00 00 00"},
    {"-9.9999999999999E999", "80 E7 FF 99 99 99 99 99 99 99"},
    {"1E-999", "00 19 F8 10 00 00 00 00 00 00"},
    {"-9.9999999999999E-999", "80 19 F8 99 99 99 99 99 99 99"},
};

// The text must match exactly on the way out, so each case also fixes when an exponent is written:
// 1E11 appears in full, 1.2345678901234E13 does not.
TEST(NumberText, RealsBothWays) {
    for (const Case &c : Reals) {
        std::optional<Real> decoded = formats::DecodeReal(FromHex(c.bytes));
        // An assertion rather than an expectation, since the next line opens the optional.
        ASSERT_TRUE(decoded) << c.text;
        EXPECT_EQ(formats::RealText(*decoded), c.text);
        EXPECT_EQ(Encoded(Read(c.text)), FromHex(c.bytes)) << c.text;
    }
}

TEST(NumberText, ComplexValuesHaveBothPartsMarkedAsHalves) {
    struct Complex {
        const char *text, *re, *im;
    } cases[] = {
        {"3+4i", "01 00 FC 30 00 00 00 00 00 00", "01 00 FC 40 00 00 00 00 00 00"},
        {"-1.5-2E-5i", "81 00 FC 15 00 00 00 00 00 00", "81 FB FB 20 00 00 00 00 00 00"},
        {"0+1i", "01 00 FC 00 00 00 00 00 00 00", "01 00 FC 10 00 00 00 00 00 00"},
    };
    for (const Complex &c : cases) {
        std::vector<uint8_t> re = FromHex(c.re), im = FromHex(c.im);
        EXPECT_EQ(formats::ComplexText(*formats::DecodeReal(re), *formats::DecodeReal(im)), c.text);
        std::string text = c.text;
        // The search starts at 1 to pass over the real part's own sign: "-1.5-2E-5i" splits at 4
        // into "-1.5" and "-2E-5i". A new case must have no signed exponent in its real part, or
        // the split would land there.
        size_t split = text.find_first_of("+-", 1);
        Real readRe = Read(text.substr(0, split));
        // The extra -1 drops the closing i, which Read would report as left over.
        Real readIm = Read(text.substr(split, text.size() - split - 1));
        EXPECT_EQ(Encoded(readRe, true), re) << c.text;
        EXPECT_EQ(Encoded(readIm, true), im) << c.text;
    }
}

// The fifteenth digit decides: a 5 takes ...234 up to ...235, a 4 leaves it. Fifteen nines carry
// all the way to 10. Dropped zeros lose nothing, so they don't count as rounding.
TEST(NumberText, ReadingTakesOtherSpellingsAndRoundsPastFourteenDigits) {
    struct Spelling {
        const char *text, *as;
        bool rounded;
    } cases[] = {
        {"1e5", "100000", false},
        {"+5", "5", false},
        {"007.50", "7.5", false},
        {".5", "0.5", false},
        {"0.000", "0", false},
        {"0E5", "0", false},
        {"1.23456789012345", "1.2345678901235", true},
        {"1.23456789012344", "1.2345678901234", true},
        {"9.99999999999999", "10", true},
        {"123456789012345678", "1.2345678901235E17", true},
        {"1.2345678901234000", "1.2345678901234", false},
        {"9.99999999999999E999", "", false}, // rounds past the top
    };
    for (const Spelling &c : cases) {
        formats::RealRead read = formats::ReadReal(c.text);
        // An empty expected text means the spelling must be refused: here rounding carries
        // 9.99999999999999E999 to 1E1000, past the top.
        if (!*c.as) {
            EXPECT_FALSE(read.real) << c.text;
            EXPECT_NE(read.error, "") << c.text;
            continue;
        }
        ASSERT_TRUE(read.real) << c.text << ": " << read.error;
        EXPECT_EQ(formats::RealText(*read.real), c.as) << c.text;
        EXPECT_EQ(read.rounded, c.rounded) << c.text;
    }
}

TEST(NumberText, OutOfRangeIsRefusedAndSaidSo) {
    // The limit applies to the value, not the exponent as typed: 0.1E-999 is 1E-1000. The
    // eleven-digit exponent must be refused as well, not wrap round into range.
    for (const char *text : {"1E1000", "1E-1000", "1E99999999999", "0.1E-999"}) {
        formats::RealRead read = formats::ReadReal(text);
        EXPECT_FALSE(read.real) << text;
        EXPECT_NE(read.error.find("999"), std::string::npos) << text << ": " << read.error;
    }
}

TEST(NumberText, ReadingStopsWhereTheNumberDoes) {
    EXPECT_EQ(formats::ReadReal("12,3").length, 2u);
    EXPECT_EQ(formats::ReadReal("2E").length, 1u);   // E alone is no exponent
    EXPECT_EQ(formats::ReadReal("3-4i").length, 1u); // the minus is the imaginary part's
    // A sign or a point without a digit is no number.
    EXPECT_FALSE(formats::ReadReal("-", true).real);
    EXPECT_FALSE(formats::ReadReal(".", true).real);
    // The second argument says whether a leading sign is allowed.
    EXPECT_FALSE(formats::ReadReal("-5", false).real);
}

TEST(NumberText, DamagedBytesAreNoNumber) {
    EXPECT_FALSE(formats::DecodeReal(FromHex("00 00 FC 3A 00 00 00 00 00 00"))); // digit A
    // 0xFFE8 - 0xFC00 = 1000, one past the largest exponent.
    EXPECT_FALSE(formats::DecodeReal(FromHex("00 E8 FF 10 00 00 00 00 00 00"))); // 10^1000
    EXPECT_FALSE(formats::DecodeReal(FromHex("00 18 F8 10 00 00 00 00 00 00"))); // 10^-1000
    EXPECT_FALSE(formats::DecodeReal(FromHex("00 00 FC 10")));                   // too short
    // An unnormalised value is written by its value.
    EXPECT_EQ(formats::RealText(*formats::DecodeReal(FromHex("00 02 FC 01 23 00 00 00 00 00"))),
              "12.3");
}

} // namespace
