#pragma once
// TI-86 numbers and their text, exactly: 14 decimal digits and an exponent of -999..999, kept
// as digits throughout (no binary floating point).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace formats {

constexpr size_t RealBytes = 10, ComplexBytes = 20;
constexpr int Digits = 14, MaxExponent = 999;

struct Real {
    bool negative = false;
    int exponent = 0;                     // of the first digit
    std::array<uint8_t, Digits> digits{}; // 0..9, the decimal point after the first
};

bool IsZero(const Real &real);

// The real in a value's 10 bytes (flags, biased exponent, BCD digits); none when a digit is no
// decimal digit or the exponent is out of range.
std::optional<Real> DecodeReal(std::span<const uint8_t> bytes);
// Its 10 bytes; half marks a part of a complex value.
void EncodeReal(const Real &real, bool half, uint8_t *bytes);

// As the calculator writes it: "6.28318530718", "-123", "1.2E-5", "0".
std::string RealText(const Real &real);
// "3+4i", "-1.5-2E-5i": both parts, always.
std::string ComplexText(const Real &re, const Real &im);

// A real read from text: a sign, digits with a point, an exponent after E.
struct RealRead {
    std::optional<Real> real; // none: no number here, or one out of range (error says)
    size_t length = 0;        // of the text it took
    bool rounded = false;     // it had more than 14 digits
    std::string error;
};
// Reads one at the start of text; with signed, a leading "-" or "+" belongs to it.
RealRead ReadReal(std::string_view text, bool allowSign = true);

} // namespace formats
