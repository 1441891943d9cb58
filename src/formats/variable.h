#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

// One TI-86 variable as files and the link carry it: its type code, its name and its data
// bytes, which begin with their own length word where the type has one.
struct Variable {
    uint8_t type = 0;
    std::string name; // 1..8 characters
    std::vector<uint8_t> data;
    bool operator==(const Variable &) const = default;
};

} // namespace formats
