/*
 * Gives a variable the name and bytes of its file in the folder; Memory writes the one under the
 * other, and on loading compares names to tell a variable's own file.
 */
#include "ti86/varfile.h"

namespace ti86 {

std::string FileName(const Variable &variable) {
    std::string name;
    for (char c : variable.name) {
        if (c == '/' || c == '\0' || c == '%') {
            constexpr char Hex[] = "0123456789ABCDEF";
            name += {'%', Hex[uint8_t(c) >> 4], Hex[uint8_t(c) & 15]};
        } else {
            name += c;
        }
    }
    return name + Extension(variable.type);
}

std::vector<uint8_t> EncodeFile(const Variable &variable) {
    return formats::EncodeFile({variable}, "Kept by the Tarvik virtual TI-86",
                               formats::Names::Padded);
}

} // namespace ti86
