#include "pc/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace pc {

namespace {

Machine *current = nullptr;

uint64_t LocalMicrosSinceMidnight() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    uint64_t sub = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
    return (uint64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1'000'000 + sub;
}

constexpr uint16_t BiosDataSegment = 0x40, KeyboardPort = 0x60;
// Offsets in the BIOS data area: the printer ports' base addresses, a word each, and the
// time-of-day count.
constexpr uint16_t LptTable = 0x08, LptTableEnd = LptTable + 2 * Ports::Count, TickCount = 0x6C;
// 18.2065 ticks a second: this many ticks in so many microseconds.
constexpr uint64_t TicksPer = 182065, MicrosPerTicks = 10'000'000'000;

} // namespace

Machine::Machine(Clock &clock, Host &host) : clock_(clock), host_(host), dayOffset_(0) {
    SetTimeOfDay(LocalMicrosSinceMidnight());
    current = this;
}

Machine::~Machine() {
    if (current == this) current = nullptr;
}

Machine &Pc() {
    if (!current) {
        std::fputs("tarvik: the program ran with no machine under it\n", stderr);
        std::abort();
    }
    return *current;
}

void Machine::SetTimeOfDay(uint64_t microsSinceMidnight) {
    uint64_t now = clock_.Micros() % MicrosPerDay;
    dayOffset_ = (microsSinceMidnight % MicrosPerDay + MicrosPerDay - now) % MicrosPerDay;
    nextTick_ = 0;
}

uint16_t Machine::Ticks() {
    clock_.Poll();
    host_.Present();
    uint64_t sinceMidnight = (clock_.Micros() + dayOffset_) % MicrosPerDay;
    return static_cast<uint16_t>(sinceMidnight * TicksPer / MicrosPerTicks);
}

uint64_t Machine::NextTickMicros(uint64_t now) const {
    uint64_t sinceMidnight = (now + dayOffset_) % MicrosPerDay;
    uint64_t next = sinceMidnight * TicksPer / MicrosPerTicks + 1;
    uint64_t at = std::min((next * MicrosPerTicks + TicksPer - 1) / TicksPer, MicrosPerDay);
    return now + (at - sinceMidnight);
}

// What was drawn just before a pause (a new port number, a lamp) shows at once, and the window
// keeps answering through a pause of up to a second.
void Machine::Delay(unsigned ms) {
    StopWatching();
    uint64_t end = clock_.Micros() + uint64_t(host_.Pause(ms)) * 1000;
    host_.Present();
    for (uint64_t now = clock_.Micros(); now < end; now = clock_.Micros()) {
        clock_.Wait(std::min(end - now, DelaySliceMicros));
        host_.Present();
    }
}

void Machine::Sound(int hz) {
    if (hz == speakerHz_) return;
    speakerHz_ = hz;
    host_.SpeakerChanged(hz);
}

uint8_t Machine::In(uint16_t addr) {
    if (addr == KeyboardPort) return keyboard.Port60();
    clock_.Poll();
    if (watchedReads_ >= FreeReads && addr == watchedAddr_) AwaitStatusChange(addr);
    uint8_t status = ports.In(addr);
    if (watchedReads_ == 0 || addr != watchedAddr_ || status != watchedStatus_) {
        watchedReads_ = 0;
        watchedAddr_ = addr;
        watchedStatus_ = status;
    }
    ++watchedReads_;
    return status;
}

// Until the lines change, the program can see nothing new before the tick count moves on; a
// host shows frames meanwhile, so the wait is no longer than a delay's slice either.
void Machine::AwaitStatusChange(uint16_t addr) {
    uint64_t now = clock_.Micros();
    if (now >= nextTick_) nextTick_ = NextTickMicros(now);
    uint64_t until = std::min(nextTick_, now + DelaySliceMicros);
    if (watchedReads_ == FreeReads) waitBegan_ = now;
    if (ports.AwaitChange(addr, until)) return;
    uint64_t waited = now - waitBegan_;
    if (waited > BackOffAfterMicros)
        clock_.Wait(std::min({waited / BackOffShare, MostBackOffMicros, until - now}));
}

void Machine::Out(uint16_t addr, uint8_t value) {
    StopWatching();
    if (addr != KeyboardPort) ports.Out(addr, value);
}

uint16_t Machine::PeekWord(uint16_t segment, uint16_t offset) {
    if (segment != BiosDataSegment) return 0;
    if (offset == TickCount) return Ticks();
    if (offset < LptTable || offset >= LptTableEnd || offset % 2 != 0) return 0;
    return ports.Base((offset - LptTable) / 2 + 1);
}

void Machine::ChoosePort(int lpt) {
    if (lpt < 1 || lpt > Ports::Count || lpt == chosenLpt_) return;
    chosenLpt_ = lpt;
    if (portChosen_) portChosen_(lpt);
}

// A held button is no idleness: the program then acts on the ticks (a held scroll arrow moves a
// line at each), and one pass of its loop polls three times, so waits there would skip ticks.
void Machine::PollInput() {
    StopWatching();
    clock_.Poll();
    ports.Idle();
    int buttons, x, y;
    mouse.Status(buttons, x, y);
    host_.PumpEvents(emptyPolls_ >= IdlePolls && buttons == 0);
    uint64_t version = keyboard.Version() + mouse.Version();
    if (version != lastInputVersion_) {
        lastInputVersion_ = version;
        emptyPolls_ = 0;
    } else if (emptyPolls_ < IdlePolls) {
        ++emptyPolls_;
    }
}

} // namespace pc
