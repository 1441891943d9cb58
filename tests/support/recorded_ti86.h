#pragma once
// What a line analyser recorded between a PC and a real TI-86, exchange by exchange: the PC's
// bytes of each step, and what the calculator answered them with.
#include "ti86/variable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct RecordedStep {
    std::vector<uint8_t> pc;
    std::vector<uint8_t> answer; // empty: the calculator said nothing
};

struct Recording {
    std::string what;
    std::vector<RecordedStep> steps;
};

// The real number A the recorded calculator held, and the free memory it reported. Its memory
// held more (B and the statistics lists); a calculator holding just A lists only A.
const ti86::Variable &RecordedA();
constexpr uint32_t RecordedFree = 98'186;

// The ready check, the directory in both forms of its request, a request for A (naming another
// type than A's) and a send of A.
const std::vector<Recording> &RealTi86Recordings();

} // namespace testsupport
