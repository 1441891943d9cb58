// The commands' PC: the pause after a port's reset only where the port's lines need it.
#include "apps/commands/command_host.h"
#include "console/console.h"
#include "parallel/calc.h"
#include "pc/machine.h"
#include "tests/support/link_rig.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr uint16_t Base = 0x378;

// Lines that do or do not need to settle, and nothing on them.
struct Lines : pc::ParallelPort {
    explicit Lines(bool settle) : settle(settle) {}
    void WriteData(uint8_t) override {}
    uint8_t ReadStatus() override { return pc::line::StatusBoth; }
    void WriteControl(uint8_t) override {}
    bool ControlLinesSettle() const override { return settle; }
    bool settle;
};

// How long the program's port reset takes on a host, with such lines behind LPT1, or with
// nothing there (the BIOS table then holds no address for it).
uint64_t ResetMicros(pc::Host &host, pc::VirtualClock &clock, std::optional<bool> settle) {
    pc::Machine machine(clock, host);
    if (settle) machine.ports.Attach(1, Base, std::make_unique<Lines>(*settle), "lines");
    uint64_t start = clock.Micros();
    ChoosePrinterPort(1);
    InitPort(int16_t(machine.ports.Base(1)));
    return clock.Micros() - start;
}

TEST(CommandHost, TheResetPausesOnlyWhereTheLinesNeedIt) {
    pc::VirtualClock clock;
    apps::CommandHost commands(clock, false);
    testsupport::SpeakerHost window;
    EXPECT_LT(ResetMicros(commands, clock, false), 1000u) << "a byte cable, the virtual TI-86";
    EXPECT_LT(ResetMicros(commands, clock, std::nullopt), 1000u) << "no cable";
    EXPECT_GE(ResetMicros(commands, clock, true), 500'000u) << "a printer port, a BlackLink";
    EXPECT_GE(ResetMicros(window, clock, false), 500'000u) << "the window keeps its pause";
}

// Only the reset's pause: a strobe is no reset, and a pause after it is the program's own.
TEST(CommandHost, OtherPausesAreKept) {
    pc::VirtualClock clock;
    apps::CommandHost host(clock, false);
    pc::Machine machine(clock, host);
    machine.ports.Attach(1, Base, std::make_unique<Lines>(false), "lines");
    InitPort(Base);
    for (bool strobe : {false, true}) {
        machine.Out(Base, 0x03);
        if (strobe) {
            machine.Out(Base + 2, 0x0D);
            machine.Out(Base + 2, 0x0C);
        }
        uint64_t start = clock.Micros();
        machine.Delay(100);
        EXPECT_GE(clock.Micros() - start, 100'000u);
    }
}

} // namespace
