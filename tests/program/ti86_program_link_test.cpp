// The program's line driver and packets against the virtual TI-86 on LPT1 of the emulated PC.
#include "cables/virtual_ti86.h"
#include "parallel/calc.h"
#include "state/state.h"
#include "tests/support/link_rig.h"
#include "tests/support/program_talk.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using cables::VirtualTi86;
using testsupport::LinkRig;

namespace {

struct ProgramLink : ::testing::Test {
    ProgramLink() {
        auto ti86 = std::make_unique<VirtualTi86>(rig.clock, (dir.Path() / "ti86").string());
        calc = ti86.get();
        rig.machine.ports.Attach(1, LinkRig::Lpt1, std::move(ti86), "virtual TI-86");
        Out = LinkRig::Lpt1;
        In = LinkRig::Lpt1 + 1;
    }

    testsupport::TempDir dir;
    LinkRig rig;
    VirtualTi86 *calc = nullptr;
};

TEST_F(ProgramLink, ListsTheSeededCalculator) {
    testsupport::Listing listing = testsupport::ListCalculator();
    EXPECT_EQ(listing.free, calc->FreeMemory());
    EXPECT_EQ(listing.variables, testsupport::AsListed(calc->Variables()));
    EXPECT_EQ(TimedOut, 0);
}

TEST_F(ProgramLink, SendsAVariableAndGetsItBack) {
    const ti86::Variable str{0x0C, "STR", {0x04, 0x00, 'T', 'E', 'S', 'T'}};
    testsupport::SendVariable(str);
    ASSERT_NE(calc->Find("STR"), nullptr);
    EXPECT_EQ(calc->Find("STR")->data, str.data);
    EXPECT_EQ(testsupport::GetVariable(str), str.data);
    EXPECT_EQ(TimedOut, 0);
}

TEST_F(ProgramLink, CapturesTheScreen) {
    EPacket(SCR);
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
    TimedOut = 0;
    EPacket(SCR);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), DATA);
    EXPECT_EQ(TimedOut, 0);
}

// PC software that leaves an exchange early and starts the next at once, as the most widely used
// client does with real calculators: each next exchange is answered without a time-out.
void ProbeTheScreen() { // takes the screen and leaves its DATA unacknowledged
    EPacket(SCR);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), DATA);
    WasteBytes(int16_t(GenData + 2));
}

void AskFreeMemory() { // ends the listing with EOT in place of its ACK
    DPacket(REQ, 5);
    SendVarHeader(0, 0x15, 0, "", 0);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), DATA);
    WasteBytes(int16_t(GenData + 2));
    EPacket(EOT);
}

void AbandonARequest(const ti86::Variable &variable) { // takes its header and asks no more
    DPacket(REQ, uint16_t(4 + variable.name.size()));
    SendVarHeader(uint16_t(variable.data.size()), variable.type, uint8_t(variable.name.size()),
                  variable.name.c_str(), 0);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), VAR);
    WasteBytes(int16_t(GenData + 2));
    EPacket(ACK);
}

TEST_F(ProgramLink, AnExchangeLeftEarlyGivesWayToTheNext) {
    const ti86::Variable str{0x0C, "STR", {0x02, 0x00, 'O', 'K'}};
    calc->Put(str);
    struct Case {
        const char *what;
        void (*leave)();
    } cases[] = {{"screen left unacknowledged", ProbeTheScreen},
                 {"listing ended with EOT", AskFreeMemory},
                 {"request abandoned after its header", [] {
                      AbandonARequest({0x0C, "STR", {0x02, 0x00, 'O', 'K'}});
                  }}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.leave();
        EXPECT_EQ(testsupport::ListCalculator().variables,
                  testsupport::AsListed(calc->Variables()));
        c.leave();
        EXPECT_EQ(testsupport::GetVariable(str), str.data);
        c.leave();
        ProbeTheScreen();
        EXPECT_EQ(TimedOut, 0);
        TimedOut = 0;
    }
}

TEST_F(ProgramLink, TimesOutOnAnAbsentCalculator) {
    calc->SetFaults({.absent = true});
    EPacket(SCR);
    EXPECT_EQ(TimedOut, 1);
}

} // namespace
