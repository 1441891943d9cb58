// Any bytes as a program or an equation: their text reads back as the same bytes. Any bytes
// as text: reading it never fails but with a reason, and what it reads as gives text that
// reads back the same again. Text read as a variable of any type never fails but with a
// reason, and reads back the same from the text it gives (but for a picture, whose text only
// describes it).
#include "formats/contents.h"
#include "formats/program_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool held) {
    if (!held) std::abort();
}

void BytesReadBack(const std::vector<uint8_t> &bytes) {
    formats::Packed program = formats::PackProgram(formats::ProgramText(bytes));
    Require(program.error.empty() && program.bytes == bytes);
    formats::Packed equation = formats::PackTokens(formats::TokensText(bytes, ""), "");
    Require(equation.error.empty() && equation.bytes == bytes);
}

void TextReadsBack(std::string_view text) {
    formats::Packed packed = formats::PackProgram(text);
    if (packed.error.empty()) BytesReadBack(packed.bytes);
    for (int type = 0; type < 0x20; type++) {
        formats::PackedVariable variable = formats::PackVariable(text, uint8_t(type), "A");
        if (!variable.error.empty() || variable.variable.type == formats::type::Picture) continue;
        std::string again = formats::ContentsText(variable.variable);
        formats::PackedVariable back = formats::PackVariable(again, variable.variable.type, "A");
        Require(back.error.empty() && back.variable == variable.variable);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    BytesReadBack(std::vector<uint8_t>(data, data + size));
    TextReadsBack(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
