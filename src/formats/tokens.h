#pragma once
// The TI-86 token table: the names of the one-byte tokens and of the two-byte ones behind the
// prefixes 3D and 8E, and the system names the calculator spells with a length byte.
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

namespace token {
constexpr uint8_t String = 0x2D; // characters up to a 00, the closing quote
constexpr uint8_t YVar = 0x32;   // a y-variable's name: length byte, characters
constexpr uint8_t Name1 = 0x33;  // a user variable's name of 1 character; 0x3A of 8
constexpr uint8_t Name8 = 0x3A;
constexpr uint8_t Equation = 0x3B; // an equation's name: length byte, characters
constexpr uint8_t Stat = 0x3C;     // a statistics result's name: length byte, characters
constexpr uint8_t Prefix3D = 0x3D;
constexpr uint8_t Unit = 0x3E;   // two units: length byte and name, twice
constexpr uint8_t Number = 0x44; // its characters up to a 00
constexpr uint8_t Colon = 0x6E;
constexpr uint8_t NewLine = 0x6F;
constexpr uint8_t Prefix8E = 0x8E;
constexpr uint8_t Lbl = 0xE0, Goto = 0xE1;                          // a label's name up to a 00
constexpr uint8_t AsmPrgm = 0x27, Compiled = 0x28, EditLock = 0x29; // behind 8E
} // namespace token

// The name of the token at code (behind prefix when it is 3D or 8E, else prefix 0); nullptr for a
// code with no known token, and for the tokens that carry data (AsmPrgm has its name: only at a
// program's start does hex text follow it).
const char *TokenName(uint8_t prefix, uint8_t code);

// Every spelling the tokenizer knows, with its bytes: the table's names, Lbl and Goto (whose
// label follows), then the system names with their length bytes. A name the table holds twice
// keeps its first code.
struct Spelling {
    std::string text;
    std::vector<uint8_t> bytes;
};
// Those that begin with the character c.
const std::vector<Spelling> &SpellingsFrom(char c);

} // namespace formats
