#pragma once
#include "formats/variable.h"

#include <cstddef>

namespace ti86 {

using formats::Variable;

constexpr size_t LcdBytes = 1024; // 64 rows of 16 bytes, most significant bit leftmost, 1 = dark

} // namespace ti86
