// The virtual TI-86's fault knobs and timing model, seen from a PC on the wire.
#include "support/temp_dir.h"
#include "support/wire_pc.h"
#include "ti86/virtual_ti86.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using testsupport::Bytes;
using ti86::VirtualTi86;

namespace {

const Bytes ListingRequest{0x06, 0xA2, 0x05, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00, 0x15, 0x00};
const Bytes Screen{0x06, 0x6D, 0x00, 0x00};
// The answer to the listing request from an empty calculator: ACK, then 98304 bytes free.
const Bytes ListingAnswer{0x86, 0x56, 0x0C, 0x00, 0x86, 0x15, 0x03,
                          0x00, 0x01, 0x00, 0x80, 0x81, 0x00};

std::string UsedFolder(const testsupport::TempDir &dir) {
    // The folder and its lcd.bin must be there before the calculator is built on it; the temporary
    // stream closes within its own statement.
    std::filesystem::path folder = dir.Path() / "ti86";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "lcd.bin", std::ios::binary) << std::string(ti86::LcdBytes, '\0');
    return folder.string();
}

class CalcFaults : public ::testing::Test {
  protected:
    // Declaration order matters: calc needs the folder and the clock, and pc needs calc, so each
    // is built before its users.
    testsupport::TempDir dir;
    pc::VirtualClock clock;
    VirtualTi86 calc{clock, UsedFolder(dir)};
    testsupport::WirePc pc{calc, clock};

    Bytes AskForListing() {
        if (!pc.Send(ListingRequest)) return {};
        return pc.Receive(ListingAnswer.size());
    }
};

TEST_F(CalcFaults, AnAbsentCalculatorNeverAnswers) {
    calc.SetFaults({.absent = true});
    EXPECT_FALSE(pc.SendByte(0x06));
    EXPECT_EQ(pc.Lines(), 0x30);
    calc.SetFaults({});
    EXPECT_EQ(AskForListing(), ListingAnswer);
}

TEST_F(CalcFaults, StopsAfterSoManyBytes) {
    // The limit counts bytes in both directions: 11 of the request plus 4 of the answer, so the
    // ACK gets through and the data packet does not.
    calc.SetFaults({.stopAfterBytes = ListingRequest.size() + 4});
    EXPECT_EQ(AskForListing(), Bytes(ListingAnswer.begin(), ListingAnswer.begin() + 4));
    EXPECT_EQ(pc.Lines(), 0x30);
    calc.SetFaults({});
    EXPECT_EQ(AskForListing(), ListingAnswer);
}

TEST_F(CalcFaults, GivesOnePacketAWrongId) {
    // Packets count from 0, so 1 is the data packet after the ACK. Its id is the header's second
    // byte, at index 4 + 1.
    calc.SetFaults({.wrongIdPacket = 1, .wrongId = 0x06});
    Bytes expected = ListingAnswer;
    expected[5] = 0x06;
    EXPECT_EQ(AskForListing(), expected);
}

TEST_F(CalcFaults, CorruptsOneByteItSends) {
    for (size_t at : {8u, 11u}) { // a data byte, the checksum's low byte
        calc.SetFaults({.corruptByte = at});
        // The checksum is not made to fit: byte 8 turns from 0x01 into 0xFE under a checksum still
        // 0x81, while byte 11 turns from 0x81 into 0x7E over good data.
        Bytes expected = ListingAnswer;
        expected[at] = uint8_t(~expected[at]);
        EXPECT_EQ(AskForListing(), expected) << at;
        pc.Idle(2'100'000); // the calculator gives up waiting for the PC's ACK
    }
}

TEST_F(CalcFaults, RunsOutOfMemory) {
    calc.SetFaults({.freeMemory = 5});
    // Even one byte of data is refused with 5 bytes free, as the entry takes more room than its
    // data.
    ASSERT_TRUE(pc.Send(testsupport::PcPacket(0xC9, testsupport::PcVarHeader(1, 0x12, "A"))));
    EXPECT_EQ(pc.Receive(11),
              (Bytes{0x86, 0x56, 0x0C, 0x00, 0x86, 0x36, 0x01, 0x00, 0x03, 0x03, 0x00}));
    EXPECT_EQ(calc.FreeMemory(), 5u);
}

TEST_F(CalcFaults, ItsAckLengthCanBeZero) {
    calc.SetAckLength(0);
    ASSERT_TRUE(pc.Send(ListingRequest));
    EXPECT_EQ(pc.Receive(4), (Bytes{0x86, 0x56, 0x00, 0x00}));
}

TEST_F(CalcFaults, SlowBitsStretchEachByte) {
    // Eight bits of 450 ms take 3.6 s and fit; of 520 ms they take 4.16 s and do not. That case is
    // last, so its broken-off byte disturbs no other.
    struct Case {
        uint32_t bitMicros;
        bool arrives; // within the PC's 4 s for a byte
    } cases[] = {{100'000, true}, {450'000, true}, {520'000, false}};
    for (const Case &c : cases) {
        calc.SetFaults({.slowBitMicros = c.bitMicros});
        uint64_t start = clock.Micros();
        EXPECT_EQ(pc.SendByte(0x06), c.arrives) << c.bitMicros;
        if (c.arrives) {
            EXPECT_NEAR(double(clock.Micros() - start), 8.0 * c.bitMicros, c.bitMicros / 2.0);
        }
    }
}

TEST_F(CalcFaults, MovesAboutTwoKilobytesASecondAtItsRealBitTime) {
    calc.SetBitMicros(VirtualTi86::RealBitMicros);
    ASSERT_TRUE(pc.Send(Screen));
    // The request is left out of the timing. For 1034 bytes the bounds allow 0.45 to 0.57 s, about
    // 54 to 69 microseconds a bit.
    uint64_t start = clock.Micros();
    ASSERT_EQ(pc.Receive(4 + 4 + 1024 + 2).size(), 1034u);
    double bytesPerSecond = 1034 / ((clock.Micros() - start) / 1e6);
    EXPECT_GT(bytesPerSecond, 1800);
    EXPECT_LT(bytesPerSecond, 2300);
}

} // namespace
