// TARVIK_LINK or the link file of any content: reading it never fails, each item not understood
// is named in a line of its own (and a text with nothing understood says so), what it keeps is a
// cable the wiring can open, and a comment hides the rest of its line.
#include "wiring/cable_kinds.h"
#include "wiring/link_plan.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

using wiring::Takes;

bool Usable(const wiring::Assignment &cable) {
    if (cable.kind == wiring::Assignment::Kind::Unassigned) return true;
    const wiring::CableKind *kind = wiring::KindOf(cable.kind);
    if (!kind) return false;
    switch (kind->takes) {
    case Takes::Nothing:
        return true;
    case Takes::Index:
        return cable.number >= 0;
    case Takes::Which:
        return cable.number >= 1;
    case Takes::Path:
        return !cable.path.empty();
    case Takes::PathAndBaud:
        return !cable.path.empty() && cable.baud > 0;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    std::ostringstream errors;
    wiring::LinkPlan plan = wiring::ParseLinkPlan(text, "TARVIK_LINK", errors);
    for (const wiring::Assignment &cable : plan.lpt)
        if (!Usable(cable)) abort();
    std::istringstream lines(errors.str());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("tarvik: TARVIK_LINK: not understood", 0) != 0 &&
            line.rfind("tarvik: TARVIK_LINK: nothing understood, so no port is wired", 0) != 0)
            abort();
    // The same text again with every line a comment changes nothing.
    std::string commented = text + "\n#";
    for (char c : text)
        commented += c == '\n' ? std::string("\n#") : std::string(1, c);
    std::ostringstream again;
    if (!(wiring::ParseLinkPlan(commented, "TARVIK_LINK", again) == plan) ||
        again.str() != errors.str())
        abort();
    return 0;
}
