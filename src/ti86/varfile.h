#pragma once
#include "ti86/variable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ti86 {

// The TI-86 variable file layout the calculator keeps its memory in: a 53-byte header, the
// data length, the entries and a checksum of them.

std::string Extension(uint8_t type); // ".86p" for a program, and so on
// The variable's name and its type's extension. A "/", a NUL and the "%" that marks them are
// written as "%2F", "%00" and "%25", so every name the calculator allows has a file of its own.
std::string FileName(const Variable &variable);
// The size of the file EncodeFile makes for a variable of this many data bytes.
size_t FileBytes(size_t dataBytes);

// A file holding the one variable, its name padded with spaces to 8 as the link software does.
std::vector<uint8_t> EncodeFile(const Variable &variable);
// The variables a file holds, up to its first malformed entry; none when it is no variable file.
std::vector<Variable> DecodeFile(const std::vector<uint8_t> &bytes);

} // namespace ti86
