#pragma once
// The TI-86 variable file layout: a 53-byte header (signature and comment), the data length,
// the entries and a checksum of them. A variable file holds one entry, a group file several.
#include "formats/variable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

std::string Extension(uint8_t type); // ".86p" for a program, and so on
// An entry's name as it is, or padded with spaces to 8 as the link software writes it.
enum class Names { AsTheyAre, Padded };

// The size of the file EncodeFile makes for one variable of this many data bytes, its name
// padded.
size_t FileBytes(size_t dataBytes);
// The data section's length: the entries of these variables.
size_t SectionBytes(const std::vector<Variable> &variables, Names names);

// A file holding the variables, the comment (up to 42 characters) in its header. The length
// word keeps the low 16 bits of a longer section.
std::vector<uint8_t> EncodeFile(const std::vector<Variable> &variables, std::string_view comment,
                                Names names);
// The variables a file holds, up to its first malformed entry; none when it is no variable file.
std::vector<Variable> DecodeFile(const std::vector<uint8_t> &bytes);

} // namespace formats
