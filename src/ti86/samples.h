#pragma once
#include "ti86/variable.h"

#include <array>
#include <vector>

namespace ti86 {

// What a calculator that has been in use for a while holds: a variable of every common type.
std::vector<Variable> SampleVariables();
// The home of a graph: axes and a sine curve.
std::array<uint8_t, LcdBytes> SampleLcd();

// A TI-86 real number: sign byte, exponent word biased by 0xFC00, 14 BCD digits.
std::vector<uint8_t> RealBytes(double value);

} // namespace ti86
