// The calculator's end of the wire as the program's waits see it: they sleep until its next
// change, or to the end of a time-out, and it keeps its pace all the same.
#include "cables/virtual_ti86.h"
#include "console/console.h"
#include "parallel/calc.h"
#include "state/state.h"
#include "tests/support/link_rig.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::LinkRig;

// Counts the status reads that reach the calculator.
class Counted : public pc::ForwardingPort {
  public:
    Counted(std::unique_ptr<pc::ParallelPort> inner, size_t &reads)
        : ForwardingPort(std::move(inner)), reads_(reads) {}
    uint8_t ReadStatus() override {
        ++reads_;
        return ForwardingPort::ReadStatus();
    }

  private:
    size_t &reads_;
};

// The built-in calculator on LPT1, as the program finds it.
struct BuiltIn {
    BuiltIn() {
        auto owned = std::make_unique<cables::VirtualTi86>(rig.clock, dir.Str());
        calc = owned.get();
        rig.machine.ports.Attach(
            1, LinkRig::Lpt1, std::make_unique<Counted>(std::move(owned), reads), "virtual TI-86");
        Out = LinkRig::Lpt1;
        In = LinkRig::Lpt1 + 1;
    }

    testsupport::TempDir dir;
    LinkRig rig;
    cables::VirtualTi86 *calc;
    size_t reads = 0;
};

// Of the old busy wait's two million looks at the lines, some four hundred are left.
TEST(CalcEndWaits, ATimeOutOnAnAbsentCalculatorSleepsThroughToItsEnd) {
    BuiltIn link;
    link.calc->SetFaults({.absent = true});
    ToCalc(0x06);
    EXPECT_EQ(TimedOut, 1);
    EXPECT_EQ(uint16_t(BiosTicks() - StartTime), TimeDelay + 1);
    EXPECT_LT(link.reads, 500u);
}

// The screen, 1034 bytes, at the calculator's own bit time: some 2 KB a second as before, but a
// few looks at the lines for each byte instead of hundreds.
TEST(CalcEndWaits, AtItsRealBitTimeTheWaitsSleepAndThePaceStays) {
    BuiltIn link;
    link.calc->SetBitMicros(cables::VirtualTi86::RealBitMicros);
    for (uint8_t byte : {0x06, 0x6D, 0x00, 0x00})
        ToCalc(int8_t(byte));
    size_t readsBefore = link.reads;
    uint64_t start = link.rig.clock.Micros();
    for (int i = 0; i < 1034; i++)
        FromCalc();
    ASSERT_EQ(TimedOut, 0);
    double bytesPerSecond = 1034 / ((link.rig.clock.Micros() - start) / 1e6);
    EXPECT_GT(bytesPerSecond, 1800);
    EXPECT_LT(bytesPerSecond, 2300);
    EXPECT_LT(double(link.reads - readsBefore) / 1034, 40);
}

} // namespace
