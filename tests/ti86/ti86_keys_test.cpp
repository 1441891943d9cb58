// The remote keys' names and codes.
#include "ti86/keys.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(KeyNames, NameAndCodeEachWay) {
    struct Case {
        const char *name;
        uint16_t code;
    } cases[] = {{"RIGHT", 0x01}, {"ENTER", 0x06}, {"EXIT", 0x07},   {"CLEAR", 0x08},
                 {"MORE", 0x0B},  {"PLUS", 0x0C},  {"NEGATE", 0x1A}, {"0", 0x1C},
                 {"9", 0x25},     {"SPACE", 0x27}, {"A", 0x28},      {"Z", 0x41},
                 {"a", 0x42},     {"z", 0x5B},     {"PI", 0x5E},     {"QUIT", 0x76},
                 {"MODE", 0x82},  {"PRGM", 0x83},  {"F1", 0xC2},     {"F10", 0xCB}};
    // The table holds both ends of each run, so a key missing or doubled inside one would show: 0
    // to 9 is 0x1C to 0x25, A to Z 0x28 to 0x41, a to z 0x42 to 0x5B, F1 to F10 0xC2 to 0xCB.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ti86::KeyCode(c.name), c.code);
        EXPECT_EQ(ti86::KeyName(c.code), c.name);
    }
}

TEST(KeyNames, WordsInAnyCaseLettersByTheirCaseCodesInHex) {
    EXPECT_EQ(ti86::KeyCode("enter"), 0x06);
    EXPECT_EQ(ti86::KeyCode("f6"), 0xC7);
    EXPECT_EQ(ti86::KeyCode("0xC7"), 0xC7);
    EXPECT_EQ(ti86::KeyCode("0x1234"), 0x1234);
    // Nothing is trimmed or cut to fit: a leading space, a fifth hex digit or a second letter
    // makes the text unknown.
    for (const char *unknown : {"", "ENTRE", "0x", "0x12345", "0xG1", "AA", "F11", " A"})
        EXPECT_EQ(ti86::KeyCode(unknown), std::nullopt) << unknown;
    EXPECT_EQ(ti86::KeyName(0x00), "0x00");
    EXPECT_EQ(ti86::KeyName(0xFF), "0xFF");
}

TEST(KeyNames, EveryKnownNameIsOneKey) {
    std::set<uint16_t> codes;
    for (const std::string &name : ti86::KeyNames()) {
        std::optional<uint16_t> code = ti86::KeyCode(name);
        ASSERT_TRUE(code) << name;
        EXPECT_EQ(ti86::KeyName(*code), name);
        // Two names with one code would leave this set smaller than the list of names.
        codes.insert(*code);
    }
    EXPECT_EQ(codes.size(), ti86::KeyNames().size());
    EXPECT_EQ(ti86::KeyNames().size(), 27u + 10 + 2 + 52 + 7 + 10);
}

} // namespace
