// The virtual TI-86's fault knobs and timing model, seen from a PC on the wire.
#include "cables/virtual_ti86.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wire_pc.h"
#include "wiring/calc_faults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using cables::VirtualTi86;
using testsupport::Bytes;

namespace {

// The five data bytes add up to 15 hex, sent low byte first as the closing 15 00.
const Bytes ListingRequest{0x06, 0xA2, 0x05, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00, 0x15, 0x00};
const Bytes Screen{0x06, 0x6D, 0x00, 0x00};
// The answer to the listing request from an empty calculator: ACK, then 98304 bytes free.
const Bytes ListingAnswer{0x86, 0x56, 0x05, 0x00, 0x86, 0x15, 0x03,
                          0x00, 0x01, 0x00, 0x80, 0x81, 0x00};

// The LCD image marks the folder as in use, so the calculator starts with no variables and
// ListingAnswer can promise all 98304 bytes free.
std::string UsedFolder(const testsupport::TempDir &dir) {
    std::filesystem::path folder = dir.Path() / "ti86";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "lcd.bin", std::ios::binary) << std::string(ti86::LcdBytes, '\0');
    return folder.string();
}

class CalcFaults : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    pc::VirtualClock clock;
    // Members are built in the order they are declared, so dir and clock must stand above calc,
    // and calc above pc.
    VirtualTi86 calc{clock, UsedFolder(dir)};
    testsupport::WirePc pc{calc, clock};

    // Returns what arrived before the link went quiet, or nothing if the request was not taken. It
    // never acknowledges the free memory packet, so the calculator is left waiting for an ACK
    // after a full answer.
    Bytes AskForListing() {
        if (!pc.Send(ListingRequest)) return {};
        return pc.Receive(ListingAnswer.size());
    }
};

TEST_F(CalcFaults, AnAbsentCalculatorNeverAnswers) {
    calc.SetFaults({.absent = true});
    EXPECT_FALSE(pc.SendByte(0x06));
    // 30 hex is both lines high, that is, released.
    EXPECT_EQ(pc.Lines(), 0x30);
    calc.SetFaults({});
    EXPECT_EQ(AskForListing(), ListingAnswer);
}

TEST_F(CalcFaults, StopsAfterSoManyBytes) {
    // The count covers both directions: 11 bytes of request taken and 4 sent make 15, so just the
    // ACK gets out.
    calc.SetFaults({.stopAfterBytes = ListingRequest.size() + 4});
    EXPECT_EQ(AskForListing(), Bytes(ListingAnswer.begin(), ListingAnswer.begin() + 4));
    EXPECT_EQ(pc.Lines(), 0x30);
    calc.SetFaults({});
    EXPECT_EQ(AskForListing(), ListingAnswer);
}

TEST_F(CalcFaults, GivesOnePacketAWrongId) {
    // Packets sent count from 0: the ACK is 0 and the free memory packet is 1, whose id is byte 5
    // of the answer. The checksum covers the data alone, so it stays as it was.
    calc.SetFaults({.wrongIdPacket = 1, .wrongId = 0x06});
    Bytes expected = ListingAnswer;
    expected[5] = 0x06;
    EXPECT_EQ(AskForListing(), expected);
}

TEST_F(CalcFaults, CorruptsOneByteItSends) {
    // Positions count from 0 over the bytes sent. The second pass expects byte 11 of its own
    // answer to be hit, although 13 bytes went out in the first, so SetFaults has to start the
    // count afresh.
    for (size_t at : {8u, 11u}) { // a data byte, the checksum's low byte
        calc.SetFaults({.corruptByte = at});
        Bytes expected = ListingAnswer;
        // The inversion works on an int, so the cast brings it back to one byte: 01 becomes FE,
        // and 81 becomes 7E.
        expected[at] = uint8_t(~expected[at]);
        EXPECT_EQ(AskForListing(), expected) << at;
        pc.Idle(2'100'000); // the calculator gives up waiting for the PC's ACK
    }
}

// As damaged on the line: the listing request then does not check, and nothing answers it; the
// next is taken whole.
TEST_F(CalcFaults, TakesOneByteItReceivesDamaged) {
    // Byte 6 of those received, counted from 0, is the 15 in the request's data, so the sum no
    // longer agrees. The knob stays set, but the second request begins at byte 11 and is past it.
    calc.SetFaults({.garbleByte = 6});
    EXPECT_EQ(AskForListing(), Bytes{});
    pc.Idle(2'100'000);
    EXPECT_EQ(AskForListing(), ListingAnswer);
}

TEST_F(CalcFaults, RunsOutOfMemory) {
    // A one-byte variable named A takes 1 + 6 + 1 = 8 bytes, more than the 5 free, so the ACK is
    // followed by a refusal in place of a CTS.
    calc.SetFaults({.freeMemory = 5});
    ASSERT_TRUE(pc.Send(testsupport::PcPacket(0xC9, testsupport::PcVarHeader(1, 0x12, "A"))));
    EXPECT_EQ(pc.Receive(11),
              (Bytes{0x86, 0x56, 0x05, 0x00, 0x86, 0x36, 0x01, 0x00, 0x03, 0x03, 0x00}));
    EXPECT_EQ(calc.FreeMemory(), 5u);
}

TEST_F(CalcFaults, SlowBitsStretchEachByte) {
    struct Case {
        uint32_t bitMicros;
        // Eight bits at 450,000 microseconds take 3.6 s and just fit; at 520,000 they take 4.16 s
        // and do not.
        bool arrives; // within the PC's 4 s for a byte
    } cases[] = {{100'000, true}, {450'000, true}, {520'000, false}};
    for (const Case &c : cases) {
        calc.SetFaults({.slowBitMicros = c.bitMicros});
        uint64_t start = clock.Micros();
        EXPECT_EQ(pc.SendByte(0x06), c.arrives) << c.bitMicros;
        if (c.arrives) {
            // Half a bit of leeway allows for the polling steps by which the PC moves the clock.
            EXPECT_NEAR(double(clock.Micros() - start), 8.0 * c.bitMicros, c.bitMicros / 2.0);
        }
    }
}

TEST_F(CalcFaults, MovesAboutTwoKilobytesASecondAtItsRealBitTime) {
    calc.SetBitMicros(VirtualTi86::RealBitMicros);
    ASSERT_TRUE(pc.Send(Screen));
    // Read after the request has gone, so that only the answer is timed: an ACK of 4 bytes, then a
    // header of 4, the screen's 1024 and a checksum of 2. The bounds below let these 1034 bytes
    // take from about 0.45 to 0.57 s of virtual time.
    uint64_t start = clock.Micros();
    ASSERT_EQ(pc.Receive(4 + 4 + 1024 + 2).size(), 1034u);
    double bytesPerSecond = 1034 / ((clock.Micros() - start) / 1e6);
    EXPECT_GT(bytesPerSecond, 1800);
    EXPECT_LT(bytesPerSecond, 2300);
}

// The knobs in words, as TARVIK_CALC_FAULTS gives them.
TEST(CalcFaultWords, EachKnobByItsWord) {
    struct Case {
        const char *text;
        VirtualTi86::Faults faults;
    } cases[] = {
        {"", {}},
        {"absent", {.absent = true}},
        {"silent-after=120", {.stopAfterBytes = 120}},
        {"wrong-id=3", {.wrongIdPacket = 3}},
        {"corrupt=0", {.corruptByte = 0}},
        {"garble=12", {.garbleByte = 12}},
        {"free=70000", {.freeMemory = 70000}},
        {"bit-us=60", {.slowBitMicros = 60}},
        {"absent,corrupt=9,,free=5", {.absent = true, .corruptByte = 9, .freeMemory = 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream errors;
        VirtualTi86::Faults f = wiring::ParseFaults(c.text, errors);
        EXPECT_EQ(f.absent, c.faults.absent);
        EXPECT_EQ(f.stopAfterBytes, c.faults.stopAfterBytes);
        EXPECT_EQ(f.wrongIdPacket, c.faults.wrongIdPacket);
        // The word wrong-id gives only the packet's number; the id sent in its place must keep its
        // default.
        EXPECT_EQ(f.wrongId, c.faults.wrongId);
        EXPECT_EQ(f.corruptByte, c.faults.corruptByte);
        EXPECT_EQ(f.garbleByte, c.faults.garbleByte);
        EXPECT_EQ(f.freeMemory, c.faults.freeMemory);
        EXPECT_EQ(f.slowBitMicros, c.faults.slowBitMicros);
        // An empty text, or an empty word between two commas, is passed over without complaint.
        EXPECT_EQ(errors.str(), "");
    }
}

TEST(CalcFaultWords, WhatItDoesNotUnderstandIsNamedOnceAndLeftOut) {
    std::ostringstream errors;
    // In turn: an unknown word, a missing number, a negative one, one above the 32-bit limit of
    // 4294967295, one with a letter after it, and a capital where the word is lower-case. The last
    // word is good and must still take effect after all the bad ones.
    VirtualTi86::Faults f = wiring::ParseFaults(
        "slow,free=,corrupt=-1,free=5000000000,wrong-id=2x,Absent,silent-after=4", errors);
    EXPECT_EQ(errors.str(), "tarvik: calculator fault not understood: slow\n"
                            "tarvik: calculator fault not understood: free=\n"
                            "tarvik: calculator fault not understood: corrupt=-1\n"
                            "tarvik: calculator fault not understood: free=5000000000\n"
                            "tarvik: calculator fault not understood: wrong-id=2x\n"
                            "tarvik: calculator fault not understood: Absent\n");
    EXPECT_FALSE(f.absent);
    EXPECT_FALSE(f.freeMemory);
    EXPECT_FALSE(f.corruptByte);
    EXPECT_FALSE(f.wrongIdPacket);
    EXPECT_EQ(f.stopAfterBytes, 4u);
}

// The knobs given when it is made hold from its start.
TEST(CalcFaultWords, GivenAtTheStart) {
    // Declared first so that it is destroyed last, and the folder outlives the calculator using
    // it.
    testsupport::TempDir dir;
    pc::VirtualClock clock;
    // The knobs go to the constructor and SetFaults is never called, so both checks below rest on
    // these values alone.
    VirtualTi86 calc(clock, UsedFolder(dir), {.absent = true, .freeMemory = 42});
    EXPECT_EQ(calc.FreeMemory(), 42u);
    testsupport::WirePc pc{calc, clock};
    EXPECT_FALSE(pc.SendByte(0x06));
}

} // namespace
