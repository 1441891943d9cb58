#pragma once
// Calculator characters in text: those a text can hold as themselves, the rest as \xNN (and a
// backslash doubled), so that none is lost.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

std::string Hex(uint8_t byte);                   // "3F"
std::string Raw(std::span<const uint8_t> bytes); // every byte as \xNN
int HexValue(char c);                            // -1 for no hex digit
bool Printable(uint8_t c);                       // ASCII 0x20 to 0x7E
// The byte of "\xNN" at the start of text; none when it is not one.
std::optional<uint8_t> EscapedByte(std::string_view text);

// Bytes as hex, 16 a line, spaced: "01 02 0A\n".
std::string HexLines(std::span<const uint8_t> bytes);
// Pairs of hex digits onto bytes, white space around them ignored; false on anything else.
bool ReadHexBytes(std::string_view text, std::vector<uint8_t> &bytes);

// The characters keep takes as themselves, a backslash as \\, the others as \xNN.
std::string Characters(std::span<const uint8_t> bytes, bool (*keep)(uint8_t));
// Reads what Characters wrote (and \" for a quote) from text at at, up to the first character
// stop takes or the end, onto bytes; false, at the fault, on an escape that is none.
bool ReadCharacters(std::string_view text, size_t &at, std::vector<uint8_t> &bytes,
                    bool (*stop)(char));

} // namespace formats
