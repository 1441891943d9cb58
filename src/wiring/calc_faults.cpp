/*
 * Splits a comma-separated text into items and sets one field of a Faults for each, starting from
 * the defaults, so an item that is refused leaves its field as it was.
 */
#include "wiring/calc_faults.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace wiring {

namespace {

using Faults = cables::VirtualTi86::Faults;

// The whole text has to be the number: "12" passes, while "12x", "-1", " 12" and a value beyond 64
// bits do not.
std::optional<uint64_t> Number(std::string_view text) {
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Applies one item; false when it is not one of the knobs or its number is no number.
bool Apply(std::string_view item, Faults &faults) {
    if (item == "absent") {
        faults.absent = true;
        return true;
    }
    size_t equals = item.find('=');
    if (equals == std::string_view::npos) return false;
    std::string_view name = item.substr(0, equals);
    std::optional<uint64_t> n = Number(item.substr(equals + 1));
    if (!n) return false;
    // These two fields hold 32 bits, so free=4294967296 is a number but falls through to the
    // refusal below and is not cut down to 0.
    if (name == "silent-after")
        faults.stopAfterBytes = *n;
    else if (name == "wrong-id")
        faults.wrongIdPacket = *n;
    else if (name == "corrupt")
        faults.corruptByte = *n;
    else if (name == "garble")
        faults.garbleByte = *n;
    else if (name == "free" && *n <= UINT32_MAX)
        faults.freeMemory = uint32_t(*n);
    else if (name == "bit-us" && *n <= UINT32_MAX)
        faults.slowBitMicros = uint32_t(*n);
    else
        return false;
    return true;
}

} // namespace

Faults ParseFaults(std::string_view text, std::ostream &errors, std::string_view program) {
    Faults faults;
    while (!text.empty()) {
        size_t comma = text.find(',');
        // Blanks are not trimmed, so an item after a comma and a space is refused. Empty items
        // pass silently, and of two items with the same name the later wins.
        std::string_view item = text.substr(0, comma);
        if (!item.empty() && !Apply(item, faults))
            errors << program << ": calculator fault not understood: " << item << '\n';
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return faults;
}

} // namespace wiring
