/*
 * Turns bytes into text and back, either as bare hex pairs or as characters with \xNN escapes.
 * ReadHexBytes takes what HexLines writes, and ReadCharacters undoes the escapes of Characters.
 * Both readers append to the caller's vector and stop with false at the first malformed input,
 * keeping the bytes read before it.
 */
#include "formats/characters.h"

#include <algorithm>

namespace formats {

std::string Hex(uint8_t byte) {
    constexpr char Digits[] = "0123456789ABCDEF";
    return {Digits[byte >> 4], Digits[byte & 15]};
}

std::string Raw(std::span<const uint8_t> bytes) {
    std::string text;
    for (uint8_t byte : bytes)
        text += "\\x" + Hex(byte);
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Printable(uint8_t c) {
    return c >= 0x20 && c <= 0x7E;
}

// Looks at the first four characters and ignores what follows: \x4Fz gives 0x4F.
std::optional<uint8_t> EscapedByte(std::string_view text) {
    if (text.size() < 4 || text[0] != '\\' || text[1] != 'x') return std::nullopt;
    int high = HexValue(text[2]), low = HexValue(text[3]);
    if (high < 0 || low < 0) return std::nullopt;
    return uint8_t(high << 4 | low);
}

std::string HexLines(std::span<const uint8_t> bytes) {
    constexpr size_t PerLine = 16;
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += PerLine) {
        // 18 bytes make a line of 16 and a line of 2, with no trailing spaces.
        for (size_t k = at; k < std::min(bytes.size(), at + PerLine); k++)
            text += (k > at ? " " : "") + Hex(bytes[k]);
        text += "\n";
    }
    return text;
}

bool ReadHexBytes(std::string_view text, std::vector<uint8_t> &bytes) {
    for (size_t at = 0; at < text.size();) {
        if (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t') {
            at++;
            continue;
        }
        // A pair's digits must be adjacent: "41 4" fails at the lone 4, whose low digit becomes
        // -1.
        int high = HexValue(text[at]), low = at + 1 < text.size() ? HexValue(text[at + 1]) : -1;
        if (high < 0 || low < 0) return false;
        bytes.push_back(uint8_t(high << 4 | low));
        at += 2;
    }
    return true;
}

// Backslashes are doubled without asking keep, so that one in the result always begins an escape.
std::string Characters(std::span<const uint8_t> bytes, bool (*keep)(uint8_t)) {
    std::string text;
    for (uint8_t byte : bytes)
        if (byte == '\\')
            text += "\\\\";
        else if (keep(byte))
            text += char(byte);
        else
            text += "\\x" + Hex(byte);
    return text;
}

// Leaves at on the stopping character or the bad escape. stop is not asked about escaped
// characters, so \" can pass a stop at quotes.
bool ReadCharacters(std::string_view text, size_t &at, std::vector<uint8_t> &bytes,
                    bool (*stop)(char)) {
    while (at < text.size() && !stop(text[at])) {
        if (text[at] != '\\') {
            bytes.push_back(uint8_t(text[at++]));
        } else if (at + 1 < text.size() && (text[at + 1] == '\\' || text[at + 1] == '"')) {
            bytes.push_back(uint8_t(text[at + 1]));
            at += 2;
        } else if (std::optional<uint8_t> byte = EscapedByte(text.substr(at))) {
            bytes.push_back(*byte);
            at += 4;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace formats
