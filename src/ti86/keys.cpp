/*
 * Translates between key names and 16-bit codes through one table, built on first use and read by
 * all three public functions. KeyCode and KeyName scan it from the front and take the first match.
 * A code the table lacks travels as hex text, so what KeyName writes KeyCode can read back.
 * KeyNames gives ascending codes only because the table is built in that order.
 */
#include "ti86/keys.h"

#include <cctype>
#include <cstdio>

namespace ti86 {

namespace {

struct Key {
    uint16_t code;
    std::string name;
};

// The TI-86's key codes, from its public link protocol documentation.
std::vector<Key> MakeTable() {
    std::vector<Key> keys{
        {0x01, "RIGHT"},  {0x02, "LEFT"},   {0x03, "UP"},       {0x04, "DOWN"},
        {0x05, "COLON"},  {0x06, "ENTER"},  {0x07, "EXIT"},     {0x08, "CLEAR"},
        {0x09, "DEL"},    {0x0A, "INS"},    {0x0B, "MORE"},     {0x0C, "PLUS"},
        {0x0D, "MINUS"},  {0x0E, "TIMES"},  {0x0F, "DIVIDE"},   {0x10, "POWER"},
        {0x11, "LPAREN"}, {0x12, "RPAREN"}, {0x13, "LBRACKET"}, {0x14, "RBRACKET"},
        {0x15, "EQUALS"}, {0x16, "STO"},    {0x17, "RCL"},      {0x18, "COMMA"},
        {0x19, "ANGLE"},  {0x1A, "NEGATE"}, {0x1B, "POINT"},
    };
    // Digits run from 0x1C for 0 to 0x25 for 9, just below EE.
    for (int digit = 0; digit < 10; digit++)
        keys.push_back({uint16_t(0x1C + digit), std::string(1, char('0' + digit))});
    keys.push_back({0x26, "EE"});
    keys.push_back({0x27, "SPACE"});
    for (int letter = 0; letter < 26; letter++)
        keys.push_back({uint16_t(0x28 + letter), std::string(1, char('A' + letter))});
    // Lower case follows on from Z at 0x41: a is 0x42, z is 0x5B.
    for (int letter = 0; letter < 26; letter++)
        keys.push_back({uint16_t(0x42 + letter), std::string(1, char('a' + letter))});
    keys.insert(keys.end(), {{0x5C, "XVAR"},
                             {0x5D, "ANS"},
                             {0x5E, "PI"},
                             {0x76, "QUIT"},
                             {0x79, "MEM"},
                             {0x82, "MODE"},
                             {0x83, "PRGM"}});
    for (int f = 1; f <= 10; f++) // F6 to F10 are 2nd F1 to F5
        keys.push_back({uint16_t(0xC1 + f), "F" + std::to_string(f)});
    return keys;
}

const std::vector<Key> &Table() {
    static const std::vector<Key> table = MakeTable();
    return table;
}

// Lengths must match, so a prefix is no match. The casts keep a negative char from toupper, where
// it would be undefined.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return false;
    return true;
}

std::optional<uint16_t> HexCode(std::string_view text) {
    if (text.size() < 3 || text.size() > 6 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    uint16_t code = 0;
    for (char c : text.substr(2)) {
        if (!std::isxdigit(uint8_t(c))) return std::nullopt;
        // At most four digits get here, so no shift loses a bit: 1F gives 1, then 1 << 4 | 15 =
        // 0x1F.
        code =
            uint16_t(code << 4 | (std::isdigit(uint8_t(c)) ? c - '0' : std::toupper(c) - 'A' + 10));
    }
    return code;
}

} // namespace

std::optional<uint16_t> KeyCode(std::string_view name) {
    // A single letter is compared exactly: ignoring case, a would stop at A, 0x28, and never reach
    // its own 0x42.
    for (const Key &key : Table())
        if (name.size() == 1 ? name == key.name : SameWord(name, key.name)) return key.code;
    return HexCode(name);
}

std::string KeyName(uint16_t code) {
    for (const Key &key : Table())
        if (key.code == code) return key.name;
    // The longest text, 0xFFFF, needs seven bytes with its terminator.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", code);
    return hex;
}

const std::vector<std::string> &KeyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const Key &key : Table())
            all.push_back(key.name);
        return all;
    }();
    return names;
}

} // namespace ti86
