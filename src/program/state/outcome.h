#pragma once
// What became of a transfer: of each variable or file it was about, whether it was written (into
// its file, or into the calculator), skipped and why, or failed and why, with the path it wrote;
// and what cut the conversation short as a whole.
#include "state/causes.h"

#include <cstdint>
#include <string>
#include <vector>

enum class Result : uint8_t { Written, Skipped, Failed };
// Why one was skipped: its file exists and the front end leaves it, or the user chose so.
enum class Skip : uint8_t { None, Exists, UsersChoice };

struct Item {
    std::string
        name; // the variable's, or the file's (a group that failed: the variable it failed at)
    std::string path; // the file written or read; empty for none
    Result result = Result::Failed;
    Skip skip = Skip::None;
    Cause cause = Cause::None; // why it failed
    uint8_t code = 0;          // the calculator's own code for a refusal, where it sent one
};

struct Outcome {
    std::vector<Item> items;
    Cause cause = Cause::None; // what ended the conversation before its end
    uint8_t code = 0;          // the calculator's own code, when that was a refusal
    bool complete = true;      // the conversation went to its end

    bool Failed() const {
        if (!complete || cause != Cause::None) return true;
        for (const Item &item : items)
            if (item.result == Result::Failed) return true;
        return false;
    }
    explicit operator bool() const { return !Failed(); }
};

// Whether the calculator said why, in a code of its own.
inline bool RefusedByCalculator(Cause cause) {
    return cause == Cause::Refused || cause == Cause::NoRoom || cause == Cause::NoSuchVariable;
}

// What cut a conversation short, as its notice said: a notice that tells of no failure is none,
// and a conversation that failed with no notice was not answered.
inline Cause FailureOf(Cause shown) {
    return shown == Cause::ListingFull || shown == Cause::None ? Cause::NoAnswer : shown;
}
