// The bit driver on an emulated cable: handshakes, time-outs, the notice and the port set-up.
#include "console/console.h"
#include "parallel/calc.h"
#include "shell/port.h"
#include "state/signals.h"
#include "tests/support/link_rig.h"

#include <gtest/gtest.h>

using testsupport::BitPeer;
using testsupport::LinkRig;
using testsupport::PeerBehaviour;
using testsupport::PortAccess;

namespace {

constexpr uint8_t Bytes[] = {0x00, 0xFF, 0x01, 0x80, 0x56, 0xA5, 0x3C};

constexpr PeerBehaviour Silent{.answers = false};

// One PC with a cable on LPT1 and the driver's addresses set to it. Only one lives at a time:
// each is the machine the program runs on.
struct Line {
    explicit Line(PeerBehaviour behaviour = {}, uint16_t timeDelay = 73) {
        Attach(behaviour);
        TimeDelay = timeDelay;
    }

    BitPeer &Attach(PeerBehaviour behaviour = {}) {
        cable = &rig.Wire(1, LinkRig::Lpt1, behaviour);
        Out = LinkRig::Lpt1;
        In = LinkRig::Lpt1 + 1;
        return *cable;
    }

    uint16_t ElapsedTicks() { return uint16_t(BiosTicks() - StartTime); }

    // The data and control writes, without the status reads.
    std::vector<PortAccess> Writes() const {
        std::vector<PortAccess> writes;
        for (const PortAccess &access : cable->Accesses())
            if (access.kind != PortAccess::Status) writes.push_back(access);
        return writes;
    }

    void ExpectNoticeOnce() {
        EXPECT_EQ(rig.Text(36, 6, 7), "TIMEOUT");
        EXPECT_EQ(rig.Attr(36, 6) & 0x0F, 4);
        EXPECT_EQ(rig.host.tones, (std::vector<int>{500, 0}));
    }

    void ExpectLinesReleased() {
        EXPECT_EQ(cable->LastData(), 3);
        EXPECT_TRUE(cable->LineA() || cable->LineB()) << "the PC holds no line";
    }

    LinkRig rig;
    BitPeer *cable = nullptr;
};

// What Send writes for one data value: the value, then the strobe pulse.
std::vector<PortAccess> Sent(uint8_t value) {
    return {{PortAccess::Data, value}, {PortAccess::Control, 0x0D}, {PortAccess::Control, 0x0C}};
}

// A bit is pulled on the data register (2 for a 1 sent, 1 for a 0; the other for an
// acknowledgement) and then released with 3.
std::vector<PortAccess> BitWrites(uint8_t byte, bool sending) {
    std::vector<PortAccess> writes;
    for (int i = 0; i < 8; i++, byte >>= 1) {
        bool one = byte & 1;
        for (uint8_t value : {uint8_t(one == sending ? 2 : 1), uint8_t(3)})
            for (const PortAccess &access : Sent(value))
                writes.push_back(access);
    }
    return writes;
}

TEST(LineDriver, SendsEachByteLeastSignificantBitFirst) {
    Line line;
    for (uint8_t byte : Bytes) {
        line.cable->ClearAccesses();
        ToCalc(int8_t(byte));
        EXPECT_EQ(line.Writes(), BitWrites(byte, true)) << int(byte);
    }
    EXPECT_EQ(line.cable->Received(), std::vector<uint8_t>(std::begin(Bytes), std::end(Bytes)));
    EXPECT_EQ(TimedOut, 0);
    EXPECT_TRUE(line.rig.host.tones.empty());
}

TEST(LineDriver, ReceivesEachByteLeastSignificantBitFirst) {
    Line line;
    line.cable->Queue({std::begin(Bytes), std::end(Bytes)});
    for (uint8_t byte : Bytes) {
        line.cable->ClearAccesses();
        EXPECT_EQ(FromCalc(), byte);
        EXPECT_EQ(line.Writes(), BitWrites(byte, false)) << int(byte);
    }
    EXPECT_EQ(TimedOut, 0);
}

TEST(LineDriver, BothLinesLowReadAsZeroBits) {
    Line line({.pullsBoth = true});
    line.cable->Queue({0xFF});
    EXPECT_EQ(FromCalc(), 0x00);
    EXPECT_EQ(TimedOut, 0);
    line.ExpectLinesReleased();
}

TEST(LineDriver, SilentPeerTimesOutAfterTimeDelayPlusOneTicks) {
    for (uint16_t delay : {0, 1, 3, 73}) {
        SCOPED_TRACE(delay);
        Line line(Silent, delay);
        ToCalc(0x55);
        EXPECT_EQ(TimedOut, 1);
        EXPECT_EQ(line.ElapsedTicks(), delay + 1);
        line.ExpectNoticeOnce();
    }
}

// A 1 bit goes unanswered: line A is let go, the wait for line B ends at once, and no later
// bit is sent.
TEST(LineDriver, UnansweredByteIsAbandonedWithTheLinesReleased) {
    Line line(Silent, 2);
    ToCalc(0x01);
    std::vector<PortAccess> expected = Sent(2);
    for (const PortAccess &access : Sent(3))
        expected.push_back(access);
    EXPECT_EQ(line.Writes(), expected);
    EXPECT_EQ(line.cable->Accesses().back(), (PortAccess{PortAccess::Status, 0x30}));
    line.ExpectLinesReleased();
    line.ExpectNoticeOnce();
}

// Nothing came: the wait for a bit ends by time-out with both lines high, and the PC
// acknowledges no bit the calculator never began.
TEST(LineDriver, ABitThatNeverBeganIsNotAcknowledged) {
    Line line(Silent, 2);
    FromCalc();
    EXPECT_EQ(TimedOut, 1);
    EXPECT_TRUE(line.Writes().empty());
    line.ExpectLinesReleased();
    line.ExpectNoticeOnce();
}

TEST(LineDriver, AfterATimeOutNoPortIsTouchedAndBytesReadZero) {
    Line line(Silent, 1);
    FromCalc(); // its value is not meaningful
    line.ExpectLinesReleased();
    BitPeer &answering = line.Attach();
    answering.Queue({0xA5});
    uint16_t before = StartTime;
    line.rig.clock.Advance(200'000);
    ToCalc(0x7F);
    EXPECT_NE(StartTime, before) << "each byte still takes its start time";
    EXPECT_EQ(FromCalc(), 0);
    EXPECT_EQ(answering.TotalAccesses(), 0u);
    line.ExpectNoticeOnce();
}

TEST(LineDriver, PeerStoppingInTheMiddleOfABit) {
    struct Case {
        const char *name;
        bool sending;
        size_t freezeInBit;
    };
    for (Case c : {Case{"sending", true, 3}, Case{"receiving", false, 2}}) {
        SCOPED_TRACE(c.name);
        Line line({.freezeInBit = c.freezeInBit}, 2);
        line.cable->Queue({0xFF});
        if (c.sending)
            ToCalc(int8_t(0xFF));
        else
            FromCalc();
        EXPECT_EQ(TimedOut, 1);
        EXPECT_EQ(line.cable->DataWrites(), 2 * (c.freezeInBit + 1)) << "later bits are skipped";
        line.ExpectLinesReleased();
        line.ExpectNoticeOnce();
    }
}

// Eight bits of just over a tick each stay within a 5-tick limit one by one, not together.
TEST(LineDriver, TheLimitCoversTheWholeByte) {
    const PeerBehaviour slow{.stepMicros = 30'000};
    {
        Line line(slow, 5);
        ToCalc(0x5A);
        EXPECT_EQ(TimedOut, 1);
        EXPECT_TRUE(line.cable->Received().empty());
    }
    Line line(slow, 73);
    ToCalc(0x5A);
    EXPECT_EQ(TimedOut, 0);
    EXPECT_EQ(line.cable->Received(), std::vector<uint8_t>{0x5A});
}

TEST(LineDriver, TimeOutSurvivesTheTickWrap) {
    Line line(Silent, 3);
    line.rig.StartAtTick(65534);
    ToCalc(0x00);
    EXPECT_EQ(StartTime, 65534);
    EXPECT_EQ(TimedOut, 1);
    EXPECT_EQ(BiosTicks(), 2); // 65534 + 4, wrapped
}

// One tick passes, which the limit of one tick allows.
TEST(LineDriver, ByteAcrossTheTickWrapDoesNotTimeOut) {
    Line line({}, 1);
    line.rig.StartAtTick(65535, 54'900); // a few microseconds before the wrap
    line.cable->Queue({0xC3});
    EXPECT_EQ(FromCalc(), 0xC3);
    EXPECT_EQ(StartTime, 65535);
    EXPECT_EQ(BiosTicks(), 0);
    EXPECT_EQ(TimedOut, 0);
}

TEST(LineDriver, PortInitTakesTheChosenPortFromTheBiosTable) {
    Line line;
    BitPeer &second = line.rig.Wire(2, LinkRig::Lpt2);
    LptPort = 2;
    uint64_t before = line.rig.clock.Micros();
    PortInit();
    EXPECT_EQ(Out, LinkRig::Lpt2);
    EXPECT_EQ(In, LinkRig::Lpt2 + 1);
    std::vector<PortAccess> expected = {
        {PortAccess::Control, 0x00}, {PortAccess::Control, 0x0C}, {PortAccess::Control, 0x08}};
    for (const PortAccess &access : Sent(3))
        expected.push_back(access);
    EXPECT_EQ(second.Accesses(), expected);
    EXPECT_GE(line.rig.clock.Micros() - before, 500'000u);
    EXPECT_EQ(line.cable->TotalAccesses(), 0u);
}

// LPT3 has no port here: its table entry is 0.
TEST(LineDriver, InvalidOrMissingPortTouchesNoDevice) {
    struct Case {
        int8_t lpt;
        std::string shown;
    };
    const std::string message = "Invalid LPT Number.";
    for (const Case &c : {Case{0, message}, Case{4, message}, Case{-1, message}, Case{3, ""}}) {
        SCOPED_TRACE(int(c.lpt));
        Line line({}, 0);
        BitPeer &second = line.rig.Wire(2, LinkRig::Lpt2);
        gotoxy(1, 20);
        LptPort = c.lpt;
        PortInit();
        EXPECT_EQ(line.rig.Text(1, 20, 20), c.shown + std::string(20 - c.shown.size(), ' '));
        EXPECT_EQ(Out, 0);
        EXPECT_EQ(Receive(In), 0xFF) << "nothing attached";
        ToCalc(0x12);
        EXPECT_EQ(TimedOut, 1);
        EXPECT_EQ(line.cable->TotalAccesses() + second.TotalAccesses(), 0u);
    }
}

// The addresses a missing port leaves the driver with belong to no printer port, even one
// that was given base 0.
TEST(LineDriver, LowAddressesReachNoPort) {
    LinkRig rig;
    BitPeer &cable = rig.Wire(1, 0);
    for (uint16_t addr : {0, 1, 2}) {
        outportb(addr, 0x00);
        EXPECT_EQ(inportb(addr), 0xFF);
    }
    EXPECT_EQ(cable.TotalAccesses(), 0u);
}

TEST(LineDriver, LampsAndTheEndOfAConversation) {
    Line line;
    struct Case {
        void (*lamp)(int8_t);
        int8_t value;
        int col;
        uint8_t attr;
    };
    for (Case c :
         {Case{Tx, 1, 38, 10}, Case{Tx, 0, 38, 15}, Case{Rx, 1, 44, 4}, Case{Rx, 0, 44, 15}}) {
        c.lamp(c.value);
        EXPECT_EQ(line.rig.Text(c.col, 5, 1), "\x09");
        EXPECT_EQ(line.rig.Attr(c.col, 5), c.attr);
    }
    Tx(1);
    Rx(1);
    TimeOut();
    EXPECT_EQ(TimedOut, 0) << "the notice alone sets no latch";
    EXPECT_EQ(line.rig.Attr(38, 5), 15);
    EXPECT_EQ(line.rig.Attr(44, 5), 15);
    line.ExpectNoticeOnce();

    TimedOut = 1;
    uint64_t before = line.rig.clock.Micros();
    EndLink(150);
    EXPECT_EQ(TimedOut, 0);
    EXPECT_NEAR(double(line.rig.clock.Micros() - before), 150'000, 10); // and a look at the clock
    EXPECT_EQ(line.rig.Text(36, 6, 7), "TIMEOUT") << "the notice outlasts its conversation";

    before = line.rig.clock.Micros();
    EndLink(150);
    EXPECT_EQ(line.rig.clock.Micros() - before, 0u) << "no pause without a time-out";
}

// A time limit shorter than the calculator's 2 s: the end of the conversation waits on until
// the calculator, quiet since the wait that timed out began, has given up on its conversation
// too. A longer limit has outwaited it already.
TEST(LineDriver, TheEndOfATimedOutConversationOutwaitsTheCalculator) {
    constexpr double MicrosPerTick = 1e6 / 18.2065;
    for (uint16_t limit : {10, 73}) {
        SCOPED_TRACE(limit);
        Line line(Silent, limit);
        uint64_t start = line.rig.clock.Micros();
        FromCalc();
        EndLink(150);
        double took = double(line.rig.clock.Micros() - start);
        if (limit < 36) {
            EXPECT_GT(took, 2'000'000);
            EXPECT_LT(took, 2'300'000);
        } else {
            EXPECT_LT(took, (limit + 2) * MicrosPerTick + 150'000);
        }
    }
}

} // namespace
