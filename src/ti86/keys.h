#pragma once
// The keys a PC may press on the calculator (a remote key packet carries the key's code in its
// length word), by the names people give them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ti86 {

// The code of a key named as KeyName names it, or written 0xNN (up to four hex digits); none for
// any other name. Names of more than one letter may be given in any case; a single letter is that
// letter's key, A and a being two keys.
std::optional<uint16_t> KeyCode(std::string_view name);
// The name of the key with that code, or 0xNN for a code with none.
std::string KeyName(uint16_t code);
// Every name known, in the order of their codes.
const std::vector<std::string> &KeyNames();

} // namespace ti86
