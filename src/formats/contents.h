#pragma once
// What a variable holds, as text a person reads and writes: a header line (name, type, size),
// then its contents in the calculator's notation (numbers, {lists}, [vectors], [[matrices]],
// "strings", equations and programs as tokens), and the same text read back into the
// variable. What the text cannot say (a damaged value, a type of unknown layout) is shown, and
// read back, as its bytes in hex after a line "# bytes".
#include "formats/program_text.h"
#include "formats/variable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

namespace type {
constexpr uint8_t Real = 0x00, Complex = 0x01, Vector = 0x02, List = 0x04, Matrix = 0x06,
                  Constant = 0x08, Equation = 0x0A, String = 0x0C, Picture = 0x11, Program = 0x12,
                  Backup = 0x1D;
} // namespace type

std::string TypeName(uint8_t type); // "program", "complex list", "type 0D"
// The type of a variable file's extension (".86l"); a real one where the extension also
// stands for the complex kind. None for one of no single type.
std::optional<uint8_t> TypeOfExtension(std::string_view extension);

// "NAME<TAB>TYPE<TAB>SIZE": the name with \xNN for what is not plain, the data's size.
std::string HeaderLine(const Variable &variable);
// Contents as lines, each ended by a new line; a picture as a line that describes it.
std::string ContentsText(const Variable &variable);
// A list or vector as one value a line, a matrix as one row a line, values parted by commas;
// none for another type or damaged data.
std::optional<std::string> ContentsCsv(const Variable &variable);

// A variable read from text. Without a header line, its type and name are those given (a real
// kind becomes complex when a value is); with one, the header's type holds and the name given,
// when there is one, replaces the header's.
struct PackedVariable {
    Variable variable;
    std::string error;
    bool rounded = false; // a value had more than 14 digits
};
PackedVariable PackVariable(std::string_view text, std::optional<uint8_t> type,
                            const std::string &name);
// The texts of the variables in text, each from its header line on, as view writes several:
// a blank line between them, which is no part of the one before. Text with one header line or
// none is one variable's.
std::vector<std::string_view> VariableTexts(std::string_view text);
// Values parted by commas and lines into a list or vector (all in turn) or a matrix (one row a
// line).
PackedVariable PackCsv(std::string_view text, uint8_t type, const std::string &name);

// A picture's 1008 bytes of pixels (128 by 63, 16 bytes a row, 1 dark); none when the data is
// not a picture's.
constexpr int PictureWidth = 128, PictureHeight = 63;
std::optional<std::vector<uint8_t>> PictureBits(const std::vector<uint8_t> &data);
std::vector<uint8_t> PictureData(const std::vector<uint8_t> &bits);

} // namespace formats
