#include "state/causes.h"

namespace {

// The window says TIMEOUT for a calculator that stops answering, as it always has; a damaged
// packet and a missing cable, which no waiting mends, have notices of their own.
constexpr CauseText Texts[] = {
    {Cause::None, {"", ""}, ""},
    {Cause::NoAnswer, {"TIMEOUT", ""}, "no answer"},
    {Cause::Damaged, {"damaged", ""}, "damaged"},
    {Cause::LastAnswerLost,
     {"TIMEOUT", ""},
     "its last answer did not come: the calculator may have done it"},
    {Cause::Garbled, {"damaged on", "the cable"}, "damaged on the cable each time it was sent"},
    {Cause::Refused, {"refused", ""}, "refused by the calculator"},
    {Cause::NoSuchVariable, {"no such", "variable"}, "no such variable"},
    {Cause::NoRoom, {"memory full", ""}, "memory full"},
    {Cause::NotVarFile, {"not a TI-86", "variable file"}, "not a TI-86 variable file"},
    {Cause::CannotWrite, {"cannot", "write"}, "cannot write"},
    {Cause::CannotRead, {"cannot", "read"}, "cannot read"},
    {Cause::NoCable, {"no cable", ""}, "no cable"},
    {Cause::ListingFull, {"200 shown:", "calc has more"}, "more than the listing holds"},
};

} // namespace

std::span<const CauseText> CauseTexts() {
    return Texts;
}

const CauseText &TextOf(Cause cause) {
    for (const CauseText &text : Texts)
        if (text.cause == cause) return text;
    return Texts[0];
}
