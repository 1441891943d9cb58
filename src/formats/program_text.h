#pragma once
// Programs and equations as a person reads and types them: tokens by their names, one text line
// a calculator line, and back. Whatever the bytes, the text gives them back: a byte no name
// stands for, or a token whose text would read back otherwise, is written as \xNN.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// Bytes read from text, or why they could not be.
struct Packed {
    std::vector<uint8_t> bytes;
    std::string error; // "line 2: cannot read '#'"; empty when read
    bool rounded = false;
};

// Tokens as lines of text, each begun with prefix and ended by a new line: the new-line token
// ends a line, the ":" between statements stays in it.
std::string TokensText(std::span<const uint8_t> tokens, std::string_view prefix);
// The reverse: each line's prefix, when there, is dropped; the longest name that matches wins.
Packed PackTokens(std::string_view text, std::string_view prefix);

// A program's bytes after its length word as text: tokens on lines begun with ":", or its form
// on a first line of its own ("plain text", "plain text, edit-locked", "edit-locked",
// "compiled") and then its text, its tokens or its code in hex; an assembly program as AsmPrgm
// and its hex text.
std::string ProgramText(std::span<const uint8_t> program);
Packed PackProgram(std::string_view text);

} // namespace formats
