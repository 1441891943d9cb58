#pragma once
#include "formats/varfile.h"
#include "ti86/variable.h"

#include <string>
#include <vector>

namespace ti86 {

// The calculator keeps its memory in variable files of the TI-86 layout, one a variable.

using formats::DecodeFile;
using formats::Extension;
using formats::FileBytes;

// The variable's name and its type's extension. A "/", a NUL and the "%" that marks them are
// written as "%2F", "%00" and "%25", so every name the calculator allows has a file of its own.
std::string FileName(const Variable &variable);
// A file holding the one variable, its comment saying who keeps it.
std::vector<uint8_t> EncodeFile(const Variable &variable);

} // namespace ti86
