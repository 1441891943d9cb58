/*
 * Puts failures and warnings on standard error and turns a cause of failure into the words shown
 * for it. Fail goes through Warn and adds what sets a failure apart: the awaited result is dropped
 * and the exit status becomes 1. Words builds on the cause's standard text and adds detail from
 * shared link state, such as TimeDelay, LastDamage or the lost cable.
 */
#include "apps/commands/reports.h"

#include "apps/commands/results.h"
#include "cables/byte_transport.h"
#include "parallel/calc.h"
#include "pc/wire_trace.h"
#include "state/state.h"

#include <cstdio>

#include <iostream>

namespace apps {

// The file awaited, if any, was not kept.
void Reports::Fail(const std::string &what, const std::string &why) {
    // Dropped before the message is written, so a signal arriving meanwhile finds no result line
    // to print.
    ForgetKept();
    Warn(what, why);
    failed_ = true;
}

void Reports::Warn(const std::string &what, const std::string &why) {
    host_.Stop();
    std::cerr << "tarvik: " << what << ": " << why << '\n';
}

namespace {

// A byte may take TimeDelay ticks before the link gives up on it.
std::string AnswerTime() {
    char text[16];
    // The clock ticks 18.2065 times a second, so 91 ticks read "5.0 s".
    snprintf(text, sizeof text, "%.1f s", TimeDelay / 18.2065);
    return text;
}

std::string DamageText(const DamageType &damage) {
    // An expected command of 0 marks a checksum error, so there is no command to name.
    if (damage.expected == 0) return "bad checksum";
    std::string expected = pc::CommandName(damage.expected);
    // The right command came but its packet was still bad; "X expected, X came" would tell
    // nothing.
    if (damage.came == damage.expected) return "a " + expected + " that cannot be";
    return expected + " expected, " + pc::CommandName(damage.came) + " came";
}

std::string RefusalText(uint8_t code) {
    switch (code) {
    case ExitStop:
        return "exit";
    case ExitSkip:
        return "skip";
    case ExitMemoryFull:
        return "out of memory";
    }
    char text[16];
    snprintf(text, sizeof text, "code %02X", code);
    return text;
}

} // namespace

std::string Words(Cause cause, uint8_t code) {
    std::string words = TextOf(cause).words;
    switch (cause) {
    case Cause::NoAnswer:
        // A lost cable explains the silence better than a time does, so it replaces the usual
        // words entirely.
        if (const cables::Lost &lost = cables::LostCable(); !lost.cable.empty())
            return "the cable is lost (" + lost.cable + ": " + lost.problem.cause +
                   "); to fix it, " + lost.problem.fix;
        return words + " after " + AnswerTime();
    case Cause::Damaged:
        return words + " (" + DamageText(LastDamage) + ")";
    case Cause::Refused:
        return code ? words + " (" + RefusalText(code) + ")" : words;
    default:
        return words;
    }
}

} // namespace apps
