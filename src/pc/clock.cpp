/*
 * Measures real time in microseconds since construction on the steady clock, so changes to the
 * system date do not disturb it, and waits by sleeping.
 */
#include "pc/clock.h"

#include <chrono>
#include <thread>

namespace pc {

namespace {
uint64_t MonotonicMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

RealClock::RealClock() : start_(MonotonicMicros()) {}

uint64_t RealClock::Micros() {
    return MonotonicMicros() - start_;
}

void RealClock::Wait(uint64_t micros) {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

} // namespace pc
