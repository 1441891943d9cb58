#pragma once
#include "ti86/variable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ti86 {

// The TI-86 variable file layout the calculator keeps its memory in: a 53-byte header, the
// data length, the entries and a checksum of them.

std::string Extension(uint8_t type); // ".86p" for a program, and so on
// The variable's name and its type's extension; "/" and NUL become "_" so the name is a file's.
std::string FileName(const Variable &variable);

// A file holding the one variable, its name padded with spaces to 8 as the link software does.
std::vector<uint8_t> EncodeFile(const Variable &variable);
// The variables a file holds, up to its first malformed entry; none when it is no variable file.
std::vector<Variable> DecodeFile(const std::vector<uint8_t> &bytes);

} // namespace ti86
