// The program's line driver and packets against the virtual TI-86 on LPT1 of the emulated PC.
#include "parallel/calc.h"
#include "shell/state.h"
#include "support/link_rig.h"
#include "support/temp_dir.h"
#include "ti86/virtual_ti86.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using testsupport::LinkRig;
using ti86::VirtualTi86;

namespace {

struct ProgramLink : ::testing::Test {
    ProgramLink() {
        auto ti86 = std::make_unique<VirtualTi86>(rig.clock, (dir.Path() / "ti86").string());
        // The port takes ownership in the move below, so the plain pointer is taken first; it is
        // good while the port holds the calculator.
        calc = ti86.get();
        rig.machine.ports.Attach(1, LinkRig::Lpt1, std::move(ti86), "virtual TI-86");
        Out = LinkRig::Lpt1;
        In = LinkRig::Lpt1 + 1;
    }

    // Declared before rig, so that the folder outlives the calculator attached there.
    testsupport::TempDir dir;
    LinkRig rig;
    VirtualTi86 *calc = nullptr;
};

TEST_F(ProgramLink, ListsTheSeededCalculator) {
    DPacket(REQ, 5);
    SendVarHeader(0, 0x15, 0, "", 0);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), DATA);
    // The middle byte on the wire is the lowest: 01 00 80 gives 0x018000, or 98304 bytes free.
    uint32_t b0 = FromCalc(), b1 = FromCalc(), b2 = FromCalc();
    WasteBytes(2);
    EPacket(ACK);
    EXPECT_EQ(b0 << 16 | b2 << 8 | b1, calc->FreeMemory());

    size_t listed = 0;
    while (PacketType() == VAR) {
        uint16_t size;
        uint8_t type, nlength;
        char name[9];
        GetPVarHeader(size, type, nlength, name);
        WasteBytes(2);
        EPacket(ACK);
        ASSERT_LT(listed, calc->Variables().size());
        const ti86::Variable &expected = calc->Variables()[listed++];
        EXPECT_EQ(name, expected.name);
        EXPECT_EQ(type, expected.type);
        EXPECT_EQ(size, expected.data.size());
    }
    // The loop's last PacketType has already taken this packet, so its id is looked up, not waited
    // for again.
    EXPECT_EQ(GenPack[1], EOT);
    EPacket(ACK);
    EXPECT_EQ(listed, calc->Variables().size());
    EXPECT_EQ(TimedOut, 0);
}

TEST_F(ProgramLink, SendsAVariableAndGetsItBack) {
    const uint8_t data[] = {0x04, 0x00, 'T', 'E', 'S', 'T'};
    // Seven bytes follow: two of size, one of type, one of name length and three of name.
    DPacket(RTS, 7);
    SendVarHeader(sizeof data, 0x0C, 3, "STR", 0);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), CTS);
    EPacket(ACK);
    DPacket(DATA, sizeof data);
    uint16_t sum = 0;
    for (uint8_t byte : data) {
        ToCalc(int8_t(byte));
        sum = uint16_t(sum + byte);
    }
    // The checksum is the data's 16-bit sum, here 4 + 0 + 84 + 69 + 83 + 84 = 324.
    SendInt(sum);
    EXPECT_EQ(PacketType(), ACK);
    EPacket(EOT);
    ASSERT_NE(calc->Find("STR"), nullptr);
    EXPECT_EQ(calc->Find("STR")->data, std::vector<uint8_t>(std::begin(data), std::end(data)));

    DPacket(REQ, 7);
    SendVarHeader(sizeof data, 0x0C, 3, "STR", 0);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), VAR);
    // GenData is the length of the VAR packet's data; the 2 more are its checksum, taken off the
    // wire before answering.
    WasteBytes(int16_t(GenData + 2));
    EPacket(ACK);
    // The roles are now reversed: the program gives the CTS, and the calculator acknowledges it
    // before sending its data.
    EPacket(CTS);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), DATA);
    ASSERT_EQ(GenData, sizeof data);
    for (uint8_t byte : data)
        EXPECT_EQ(FromCalc(), byte);
    WasteBytes(2);
    EPacket(ACK);
    EXPECT_EQ(TimedOut, 0);
}

TEST_F(ProgramLink, CapturesTheScreen) {
    EPacket(SCR);
    // These take the ACK and the data packet's header, leaving the picture's first byte next.
    PacketType();
    PacketType();
    for (size_t i = 0; i < ti86::LcdBytes; i++)
        ASSERT_EQ(FromCalc(), calc->Lcd()[i]) << i;
    WasteBytes(2);
    EPacket(ACK);
    EXPECT_EQ(TimedOut, 0);
}

// Waiting in vain for a byte the calculator never sends leaves it ready for the next packet at
// once: the time-out must not look to it like the start of a bit.
TEST_F(ProgramLink, AByteWaitedForInVainLeavesTheCalculatorReady) {
    FromCalc();
    ASSERT_EQ(TimedOut, 1);
    // The latch is cleared by hand, or the last check would still see this time-out.
    TimedOut = 0;
    EPacket(SCR);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), DATA);
    EXPECT_EQ(TimedOut, 0);
}

TEST_F(ProgramLink, TimesOutOnAnAbsentCalculator) {
    calc->SetFaults({.absent = true});
    // Sending alone must notice the silence and return; no answer is asked for.
    EPacket(SCR);
    EXPECT_EQ(TimedOut, 1);
}

} // namespace
