#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ti86 {

struct Variable {
    uint8_t type = 0;
    std::string name; // 1..8 characters
    std::vector<uint8_t> data;
    bool operator==(const Variable &) const = default;
};

constexpr size_t LcdBytes = 1024; // 64 rows of 16 bytes, most significant bit leftmost, 1 = dark

} // namespace ti86
