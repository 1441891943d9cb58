/*
 * Converts decimal numbers between packed bytes, a Real of separate digits and text. DecodeReal
 * and RealText lead from bytes to text, ReadReal and EncodeReal lead back. Digits are carried over
 * one by one and never pass through binary floating point, so a value that fits in Digits digits
 * stays exact. The point is understood to follow the first digit: digits 1, 2, 5 with exponent 1
 * are 12.5.
 */
#include "formats/number.h"

#include <cctype>

namespace formats {

namespace {

// Added to the exponent so that negative ones need no sign: 0 is stored as 00 FC and -1 as FF FB,
// low byte first.
constexpr int Bias = 0xFC00;
// Written without an exponent from 0.001 up to just below 10^12, as the calculator does.
constexpr int PlainFrom = -3, PlainTo = 11;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits without their trailing zeros; empty for zero.
std::string Significant(const Real &real) {
    std::string digits;
    for (uint8_t d : real.digits)
        digits += char('0' + d);
    // For zero nothing is found, and npos + 1 wraps to 0, so the whole string is erased.
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

} // namespace

bool IsZero(const Real &real) {
    for (uint8_t digit : real.digits)
        if (digit) return false;
    return true;
}

std::optional<Real> DecodeReal(std::span<const uint8_t> bytes) {
    if (bytes.size() < RealBytes) return std::nullopt;
    Real real;
    real.negative = bytes[0] & 0x80;
    real.exponent = (bytes[1] | bytes[2] << 8) - Bias;
    if (real.exponent < -MaxExponent || real.exponent > MaxExponent) return std::nullopt;
    for (int i = 0; i < Digits; i++) {
        // Two digits share a byte, the first in the upper half: 0x12 holds 1 and 2. A half above 9
        // is no decimal digit and marks the value as damaged.
        uint8_t pair = bytes[size_t(3 + i / 2)];
        uint8_t digit = i % 2 ? pair & 15 : pair >> 4;
        if (digit > 9) return std::nullopt;
        real.digits[size_t(i)] = digit;
    }
    return real;
}

// The low bit of the first byte tells a half of a complex number from a plain real; DecodeReal
// ignores it. The buffer must have room for RealBytes.
void EncodeReal(const Real &real, bool half, uint8_t *bytes) {
    bytes[0] = uint8_t((real.negative ? 0x80 : 0) | (half ? 1 : 0));
    uint16_t biased = uint16_t(Bias + real.exponent);
    bytes[1] = uint8_t(biased);
    bytes[2] = uint8_t(biased >> 8);
    for (int i = 0; i < Digits / 2; i++)
        bytes[3 + i] = uint8_t(real.digits[size_t(2 * i)] << 4 | real.digits[size_t(2 * i + 1)]);
}

std::string RealText(const Real &real) {
    std::string digits = Significant(real);
    if (digits.empty()) return "0";
    // An unnormalised value (leading zero digits) is written by its value.
    size_t lead = digits.find_first_not_of('0');
    // Digits 0, 0, 5 with exponent 3 become 5 with exponent 1, which is 50.
    int exponent = real.exponent - int(lead);
    digits.erase(0, lead);
    std::string text = real.negative ? "-" : "";
    if (exponent >= PlainFrom && exponent <= PlainTo) {
        // The three plain forms: 5 with exponent -3 gives 0.005, 12 with exponent 3 is filled up
        // to 1200, and 125 with exponent 1 gets its point as 12.5.
        if (exponent < 0) return text + "0." + std::string(size_t(-exponent - 1), '0') + digits;
        if (digits.size() <= size_t(exponent) + 1)
            return text + digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
        return text + digits.insert(size_t(exponent) + 1, ".");
    }
    text += digits[0];
    if (digits.size() > 1) text += "." + digits.substr(1);
    return text + "E" + std::to_string(exponent);
}

std::string ComplexText(const Real &re, const Real &im) {
    std::string imaginary = RealText(im);
    // A negative part brings its own sign, which also joins the two: "1-2i". A zero part is still
    // written, as "1+0i", so the value reads back as complex.
    if (imaginary[0] != '-') imaginary = "+" + imaginary;
    return RealText(re) + imaginary + "i";
}

RealRead ReadReal(std::string_view text, bool allowSign) {
    RealRead read;
    size_t at = 0;
    bool negative = false;
    if (allowSign && at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    // The digits as written, and where the point stood among them.
    std::string digits;
    long point = -1;
    for (; at < text.size(); at++) {
        if (IsDigit(text[at]))
            digits += text[at];
        else if (text[at] == '.' && point < 0)
            point = long(digits.size());
        else
            break;
    }
    // Neither a value nor an error is set here, which leaves the wording of the message to the
    // caller.
    if (digits.empty()) return read; // no number, "." alone neither
    if (point < 0) point = long(digits.size());
    long exponent = 0;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        size_t e = at + 1;
        bool minus = false;
        if (e < text.size() && (text[e] == '-' || text[e] == '+')) minus = text[e++] == '-';
        size_t first = e;
        // Stopping after 8 digits keeps the sum from overflowing; a ninth digit leads to the range
        // error below.
        while (e < text.size() && IsDigit(text[e]) && e - first < 8)
            exponent = exponent * 10 + (text[e++] - '0');
        if (e > first && !(e < text.size() && IsDigit(text[e]))) {
            at = e;
            if (minus) exponent = -exponent;
        } else if (e > first) {
            read.length = e;
            read.error = "exponent out of range (-999..999)";
            return read;
        } else {
            exponent = 0; // an E that is not an exponent's is not the number's
        }
    }
    read.length = at;
    size_t lead = digits.find_first_not_of('0');
    Real real;
    if (lead == std::string::npos) {
        read.real = real; // zero, which has no sign
        return read;
    }
    real.negative = negative;
    // For "0.0125" the digits are 00125, the point stood after 1 and two zeros lead: 1 - 2 - 1 =
    // -2, so 1.25E-2.
    exponent += point - long(lead) - 1;
    digits.erase(0, lead);
    if (digits.size() > size_t(Digits)) {
        bool up = digits[Digits] >= '5';
        // Dropping only zeros loses nothing and is not reported as rounding.
        read.rounded = digits.find_first_not_of('0', Digits) != std::string::npos;
        digits.resize(Digits);
        // The carry runs left through nines and stops at the first other digit. If it runs off the
        // front, all digits are 0, and a leading 1 with the exponent raised by one restores the
        // value.
        for (size_t i = Digits; up && i-- > 0;) {
            up = digits[i] == '9';
            digits[i] = up ? '0' : char(digits[i] + 1);
        }
        if (up) digits = "1" + digits.substr(0, Digits - 1), exponent++;
    }
    // Tested after rounding, because a carry can push an exponent of 999 to 1000.
    if (exponent < -MaxExponent || exponent > MaxExponent) {
        read.error = "out of range: the exponent goes from -999 to 999";
        return read;
    }
    real.exponent = int(exponent);
    for (size_t i = 0; i < digits.size(); i++)
        real.digits[i] = uint8_t(digits[i] - '0');
    read.real = real;
    return read;
}

} // namespace formats
