// The emulated PC: its BIOS clock, delays, printer ports and their fronts, speaker, polling and
// keyboard scan codes.
#include "console/console.h"
#include "pc/machine.h"
#include "tests/support/harness.h"
#include "tests/support/link_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint64_t Second = 1'000'000;

struct TickCase {
    uint64_t microsSinceMidnight;
    uint16_t ticks;
};

class Ticks : public ::testing::TestWithParam<TickCase> {};

// 18.2065 ticks a second; the low 16 bits wrap just before 3599.572 s.
TEST_P(Ticks, CountFromMidnightInTheLowSixteenBits) {
    testsupport::Session session;
    session.machine().SetTimeOfDay(GetParam().microsSinceMidnight);
    EXPECT_EQ(BiosTicks(), GetParam().ticks);
    EXPECT_EQ(peek(0x40, 0x6C), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Machine, Ticks,
                         ::testing::Values(TickCase{0, 0}, TickCase{Second, 18},
                                           TickCase{10 * Second, 182},
                                           TickCase{3599'540'000, 65535}, TickCase{3599'600'000, 0},
                                           TickCase{2 * 3600 * Second, 14}));

TEST(Machine, TickCountRestartsAtMidnight) {
    testsupport::Session session;
    session.machine().SetTimeOfDay(pc::Machine::MicrosPerDay - Second);
    uint16_t late = BiosTicks();
    EXPECT_EQ(late, uint16_t(1573041 - 18));
    session.clock().Advance(2 * Second);
    EXPECT_EQ(BiosTicks(), 18);
}

TEST(Machine, DelayWaitsOnTheClock) {
    testsupport::Session session;
    uint64_t before = session.clock().Micros();
    delay(250);
    EXPECT_EQ(session.clock().Micros() - before, 250'000u);
}

// A window shows what was drawn before a pause when the pause begins, not after it, and is
// offered frames all through it.
TEST(Machine, DelayOffersFramesBeforeAndThroughoutThePause) {
    struct Presenting : pc::Host {
        explicit Presenting(pc::Clock &clock) : clock(clock) {}
        void PumpEvents(bool) override {}
        void Present() override { at.push_back(clock.Micros()); }
        pc::Clock &clock;
        std::vector<uint64_t> at;
    };
    pc::VirtualClock clock;
    Presenting host(clock);
    pc::Machine pc(clock, host);
    uint64_t before = clock.Micros();
    delay(500);
    EXPECT_EQ(clock.Micros() - before, 500'000u);
    ASSERT_FALSE(host.at.empty());
    EXPECT_EQ(host.at.front(), before);
    EXPECT_EQ(host.at.back(), before + 500'000);
    for (size_t i = 1; i < host.at.size(); ++i)
        EXPECT_LE(host.at[i] - host.at[i - 1], pc::Machine::DelaySliceMicros);
}

class FixedPort : public pc::ParallelPort {
  public:
    void WriteData(uint8_t value) override { data = value; }
    uint8_t ReadStatus() override { return 0x5A; }
    void WriteControl(uint8_t) override {}
    uint8_t data = 0;
};

TEST(Machine, BiosTableHoldsThePortBases) {
    testsupport::Session session;
    pc::Machine &pc = session.machine();
    auto port = std::make_unique<FixedPort>();
    FixedPort &wired = *port;
    pc.ports.Attach(2, 0x278, std::move(port), "test port");
    EXPECT_EQ(peek(0x40, 0x08), 0);
    EXPECT_EQ(peek(0x40, 0x0A), 0x278);
    outportb(0x278, 0x03);
    EXPECT_EQ(wired.data, 0x03);
    EXPECT_EQ(peek(0x40, 0x0C), 0);
}

// Only the program's choice of a port tells the wiring: reading the table is no choice.
TEST(Machine, APortIsChosenOnlyWhenTheProgramSaysSo) {
    testsupport::Session session;
    pc::Machine &pc = session.machine();
    std::vector<int> told;
    pc.OnPortChosen([&told](int lpt) { told.push_back(lpt); });
    EXPECT_EQ(pc.ChosenLpt(), 1);
    peek(0x40, 0x0A);
    peek(0x40, 0x0C);
    EXPECT_EQ(pc.ChosenLpt(), 1);
    ChoosePrinterPort(2);
    ChoosePrinterPort(2); // the same again is no change
    ChoosePrinterPort(4); // nothing there to choose
    ChoosePrinterPort(1);
    EXPECT_EQ(told, (std::vector<int>{2, 1}));
    EXPECT_EQ(pc.ChosenLpt(), 1);
}

// A front put before the ports stands before every port attached, then or later.
TEST(Machine, AFrontStandsBeforeEveryPortAttached) {
    testsupport::Session session;
    pc::Ports &ports = session.machine().ports;
    ports.Attach(1, 0x378, std::make_unique<FixedPort>(), "one");
    std::vector<pc::ParallelPort *> behind;
    ports.PutInFront([&behind](std::unique_ptr<pc::ParallelPort> port) {
        behind.push_back(port.get());
        return std::make_unique<pc::ForwardingPort>(std::move(port));
    });
    auto later = std::make_unique<FixedPort>();
    FixedPort &second = *later;
    ports.Attach(2, 0x278, std::move(later), "two");
    ASSERT_EQ(behind.size(), 2u);
    EXPECT_EQ(behind[1], &second);
    EXPECT_NE(ports.Port(2), &second);
    outportb(0x278, 0x02);
    EXPECT_EQ(second.data, 0x02) << "through the front";
    EXPECT_EQ(ports.Description(2), "two");
}

TEST(Machine, SpeakerReportsChangesOnly) {
    struct Counting : pc::Host {
        void PumpEvents(bool) override {}
        void SpeakerChanged(int hz) override { heard.push_back(hz); }
        std::vector<int> heard;
    } host;
    pc::VirtualClock clock;
    pc::Machine pc(clock, host);
    sound(300);
    sound(300);
    nosound();
    nosound();
    EXPECT_EQ(host.heard, (std::vector<int>{300, 0}));
}

// Notes, pump by pump, whether the host was let wait.
struct IdleRecording : pc::Host {
    void PumpEvents(bool idle) override { idles.push_back(idle); }
    std::vector<bool> idles;
};

// The host may wait only once polls have kept finding nothing; any input ends the idling.
TEST(Machine, PollsGoIdleAfterARunOfEmptyPolls) {
    IdleRecording host;
    pc::VirtualClock clock;
    pc::Machine pc(clock, host);
    for (unsigned i = 0; i < pc::Machine::IdlePolls + 5; ++i)
        kbhit();
    EXPECT_FALSE(host.idles[pc::Machine::IdlePolls - 1]);
    EXPECT_TRUE(host.idles[pc::Machine::IdlePolls]);
    pc.mouse.Move(1, 2);
    kbhit(); // takes in the move
    host.idles.clear();
    kbhit();
    EXPECT_EQ(host.idles, std::vector<bool>{false});
}

// While a button is held the program acts on the ticks (a held arrow scrolls a line at each),
// and a pass of its main loop polls several times: the host may not wait then.
TEST(Machine, PollsDoNotGoIdleWhileAButtonIsHeld) {
    IdleRecording host;
    pc::VirtualClock clock;
    pc::Machine pc(clock, host);
    pc.mouse.Button(0, true);
    for (unsigned i = 0; i < pc::Machine::IdlePolls + 5; ++i)
        kbhit();
    EXPECT_EQ(std::count(host.idles.begin(), host.idles.end(), true), 0);
    pc.mouse.Button(0, false);
    host.idles.clear();
    for (unsigned i = 0; i < pc::Machine::IdlePolls + 5; ++i)
        kbhit();
    EXPECT_TRUE(host.idles.back());
}

// Lines that change from status 0x30 to 0x20 at a time on the clock; a port that knows that
// time holds the waits on it until then.
class TimedLines : public pc::ParallelPort {
  public:
    TimedLines(pc::Clock &clock, uint64_t changeAt, bool knows)
        : clock_(clock), changeAt_(changeAt), knows_(knows) {}
    void WriteData(uint8_t) override {}
    uint8_t ReadStatus() override {
        ++reads;
        return clock_.Micros() < changeAt_ ? 0x30 : 0x20;
    }
    void WriteControl(uint8_t) override {}
    bool AwaitChange(uint64_t until) override {
        held.push_back({clock_.Micros(), until});
        if (!knows_) return false;
        uint64_t wake = std::min(until, changeAt_);
        if (wake > clock_.Micros()) clock_.Wait(wake - clock_.Micros());
        return true;
    }

    struct Hold {
        uint64_t at, until;
    };
    std::vector<Hold> held;
    size_t reads = 0;

  private:
    pc::Clock &clock_;
    uint64_t changeAt_;
    bool knows_;
};

constexpr uint16_t Lpt1 = 0x378, Status1 = Lpt1 + 1;

// The line driver's wait: the status, then the ticks, until the status changes. When it saw the
// change.
uint64_t WaitForChange(pc::Machine &pc) {
    while (pc.In(Status1) == 0x30)
        pc.Ticks();
    return pc.clock().Micros();
}

// Lines that may change at any moment are polled without pause through a wait as long as a bit,
// then ever less often; a change is still seen within an eighth of the time waited for it.
TEST(Machine, AWaitOnLinesThatMayChangeAtAnyMomentBacksOff) {
    struct Case {
        uint64_t changeAt;
        uint64_t late; // at most, after the change
        size_t reads;  // at most
    } cases[] = {
        {50, 2, 50}, // within a bit: every poll
        {5'000, 5'000 / 8, 200},
        {4 * Second, pc::Machine::MostBackOffMicros, 4'500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.changeAt);
        testsupport::SpeakerHost host;
        pc::VirtualClock clock;
        pc::Machine pc(clock, host);
        auto lines = std::make_unique<TimedLines>(clock, c.changeAt, false);
        TimedLines &wired = *lines;
        pc.ports.Attach(1, Lpt1, std::move(lines), "lines");
        uint64_t seen = WaitForChange(pc);
        EXPECT_GE(seen, c.changeAt);
        EXPECT_LE(seen - c.changeAt, c.late);
        EXPECT_LE(wired.reads, c.reads);
    }
}

// A port that knows when its lines change holds a wait on them, but never for longer than the
// program sees nothing else change: until the next tick, and no longer than a frame's slice. A
// read after a write, or after the program looked at its input, is no wait.
TEST(Machine, APortThatKnowsWhenItsLinesChangeHoldsTheWait) {
    testsupport::SpeakerHost host;
    pc::VirtualClock clock;
    pc::Machine pc(clock, host);
    pc.SetTimeOfDay(0);
    auto tickAt = [](uint64_t micros) { return micros * 182065 / 10'000'000'000ull; };
    auto lines = std::make_unique<TimedLines>(clock, 4 * Second, true);
    TimedLines &wired = *lines;
    pc.ports.Attach(1, Lpt1, std::move(lines), "lines");
    pc.In(Status1);
    pc.Out(Lpt1, 3);
    pc.In(Status1);
    pc.PollInput();
    pc.In(Status1);
    EXPECT_TRUE(wired.held.empty());
    EXPECT_EQ(WaitForChange(pc), 4 * Second);
    ASSERT_FALSE(wired.held.empty());
    EXPECT_LE(wired.reads, 4 * Second / pc::Machine::DelaySliceMicros + 100);
    for (const TimedLines::Hold &hold : wired.held) {
        EXPECT_LE(hold.until - hold.at, pc::Machine::DelaySliceMicros);
        EXPECT_EQ(tickAt(hold.until - 1), tickAt(hold.at)) << hold.at;
        EXPECT_TRUE(tickAt(hold.until) > tickAt(hold.at) ||
                    hold.until - hold.at == pc::Machine::DelaySliceMicros)
            << hold.at;
    }
}

struct ScanCase {
    char character;
    uint8_t scancode;
};

class ScanCodes : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanCodes, FollowTheUsLayout) {
    EXPECT_EQ(pc::scan::ForChar(GetParam().character), GetParam().scancode);
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, ScanCodes,
    ::testing::Values(ScanCase{'1', 0x02}, ScanCase{'!', 0x02}, ScanCase{'0', 0x0B},
                      ScanCase{'q', 0x10}, ScanCase{'a', 0x1E}, ScanCase{'A', 0x1E},
                      ScanCase{'S', 0x1F}, ScanCase{'z', 0x2C}, ScanCase{'/', 0x35},
                      ScanCase{'\\', 0x2B}, ScanCase{' ', 0x39}, ScanCase{'\r', 0x1C},
                      ScanCase{'\x1b', 0x01}, ScanCase{'\b', 0x0E}, ScanCase{'\0', 0}));

} // namespace
