// The command line's words for each cause, with what there is to say of it.
#include "apps/commands/reports.h"
#include "cables/byte_transport.h"
#include "parallel/calc.h"
#include "state/state.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(Words, EachCauseWithWhatThereIsToSay) {
    struct Case {
        Cause cause;
        uint8_t code;
        DamageType damage;
        std::string words;
    } cases[] = {
        {Cause::NoAnswer, 0, {}, "no answer after 4.0 s"},
        {Cause::Damaged, 0, {0, 0}, "damaged (bad checksum)"},
        {Cause::Damaged, 0, {ACK, 0x5A}, "damaged (ACK expected, ERR came)"},
        {Cause::Damaged, 0, {EOT, 0x77}, "damaged (EOT expected, ?77 came)"},
        {Cause::Damaged, 0, {VAR, VAR}, "damaged (a VAR that cannot be)"},
        {Cause::Refused, 0, {}, "refused by the calculator"},
        {Cause::Refused, ExitStop, {}, "refused by the calculator (exit)"},
        {Cause::Refused, ExitSkip, {}, "refused by the calculator (skip)"},
        {Cause::Refused, ExitMemoryFull, {}, "refused by the calculator (out of memory)"},
        {Cause::Refused, 0x42, {}, "refused by the calculator (code 42)"},
        {Cause::NoRoom, ExitMemoryFull, {}, "memory full"},
        {Cause::LastAnswerLost,
         0,
         {},
         "its last answer did not come: the calculator may have done it"},
        {Cause::NoCable, 0, {}, "no cable"},
    };
    TimeDelay = 73;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        LastDamage = c.damage;
        EXPECT_EQ(apps::Words(c.cause, c.code), c.words);
    }
    TimeDelay = 182; // ten seconds, as a tarvik.ini may ask
    EXPECT_EQ(apps::Words(Cause::NoAnswer), "no answer after 10.0 s");
}

// A cable gone in the middle is why nothing answered, and what to do about it.
TEST(Words, ACableLostIsWhyNothingAnswered) {
    cables::NoteLost("GrayLink /dev/ttyUSB0", EIO);
    EXPECT_EQ(apps::Words(Cause::NoAnswer),
              "the cable is lost (GrayLink /dev/ttyUSB0: the device is gone); to fix it, plug it "
              "in again");
}

} // namespace
