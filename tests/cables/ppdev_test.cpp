// The Linux parallel-port backend against a fake ppdev layer.
#include "cables/ppdev.h"
#include "parallel/calc.h"
#include "state/state.h"
#include "tests/support/fake_ppdev.h"
#include "tests/support/link_rig.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

using testsupport::FakePpdev;
using testsupport::LinkRig;

namespace {

using Calls = std::vector<std::string>;

// The mode call as the fake records it, shared by the tests that compare a whole opening sequence.
const std::string Compat = "SETMODE 256";

// The call list is compared whole, so order counts: exclusivity is asked for before the claim, and
// the mode is set only once the port is claimed.
TEST(Ppdev, ClaimsExclusivelyInCompatibilityModeAndReleasesAtTheEnd) {
    pc::VirtualClock clock;
    FakePpdev fake(clock);
    auto opening = cables::OpenPpdev(fake, "/dev/parport0", true);
    ASSERT_TRUE(opening.port);
    EXPECT_EQ(fake.calls, (Calls{"open /dev/parport0", "EXCL", "CLAIM", Compat}));
    // Drops the opening calls, so the next comparison sees only what destroying the port does: the
    // claim is given up while the descriptor is still open.
    fake.calls.clear();
    opening.port.reset();
    EXPECT_EQ(fake.calls, (Calls{"RELEASE", "close"}));
}

// The refusal shows at CLAIM, not at EXCL. The device is then closed and opened anew, and the
// second claim goes without EXCL on the fresh descriptor.
TEST(Ppdev, SharedPortFallsBackToAPlainClaim) {
    pc::VirtualClock clock;
    FakePpdev fake(clock);
    fake.refuseExclusive = true;
    auto opening = cables::OpenPpdev(fake, "/dev/parport1", true);
    ASSERT_TRUE(opening.port);
    EXPECT_EQ(fake.calls, (Calls{"open /dev/parport1", "EXCL", "CLAIM", "close",
                                 "open /dev/parport1", "CLAIM", Compat}));
}

TEST(Ppdev, UnusableDeviceSaysWhyAndHowToFixIt) {
    struct Case {
        const char *call;
        int error;
        bool kernelHasPort;
        std::string cause, fix;
    };
    // The call that failed matters as much as the error: EBUSY from open means another program,
    // from CLAIM the lp driver. For ENOENT from open, kernelHasPort decides between a missing
    // ppdev and a missing device.
    const Case cases[] = {
        {"open", EACCES, true, "permission denied", "sudo usermod -aG lp $USER"},
        {"open", EBUSY, true, "busy, held by another program", "close the other program"},
        {"CLAIM", EBUSY, true, "printer driver lp", "sudo rmmod lp"},
        {"CLAIM", ENXIO, true, "printer driver lp", "sudo rmmod lp"},
        {"CLAIM", EACCES, true, "permission denied", "sudo usermod -aG lp $USER"},
        {"open", ENOENT, true, "no ppdev", "sudo modprobe ppdev"},
        {"open", ENODEV, true, "no ppdev", "sudo modprobe ppdev"},
        {"open", ENOENT, false, "no such device", ""},
        {"SETMODE", EINVAL, true, "invalid argument", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.error));
        pc::VirtualClock clock;
        FakePpdev fake(clock);
        fake.failures[c.call] = c.error;
        auto opening = cables::OpenPpdev(fake, "/dev/parport0", c.kernelHasPort);
        EXPECT_FALSE(opening.port);
        EXPECT_NE(opening.problem.cause.find(c.cause), std::string::npos) << opening.problem.cause;
        EXPECT_NE(opening.problem.fix.find(c.fix), std::string::npos) << opening.problem.fix;
        EXPECT_EQ(fake.openFds, 0) << "every descriptor opened is closed";
    }
}

// Per bit: the pull and the release, each with its strobe pulse and one look at the lines.
TEST(Ppdev, BitsOnTheRealPort) {
    // Locals are destroyed in reverse order, so the clock and the fake must be declared before the
    // rig, whose port still makes its closing calls on the fake.
    pc::VirtualClock peerClock;
    FakePpdev fake(peerClock); // outlives the port, which the machine owns
    LinkRig rig;
    auto opening = cables::OpenPpdev(fake, "/dev/parport0", true);
    rig.machine.ports.Attach(1, LinkRig::Lpt1, std::move(opening.port), "/dev/parport0");
    Out = LinkRig::Lpt1;
    In = LinkRig::Lpt1 + 1;
    fake.calls.clear();

    ToCalc(0x02);
    Calls expected;
    // Bits go lowest first. 0x02 has only bit 1 set, so that bit's pull writes 2 and the other
    // seven write 1, while every release writes 3. That makes 8 bits x 2 values x 4 calls = 64
    // calls.
    for (int bit = 0; bit < 8; bit++)
        for (int value : {bit == 1 ? 2 : 1, 3})
            for (const std::string &call :
                 {"WDATA " + std::to_string(value), std::string("WCONTROL 13"),
                  std::string("WCONTROL 12"), std::string("RSTATUS")})
                expected.push_back(call);
    EXPECT_EQ(fake.calls, expected);
    EXPECT_EQ(fake.cable.Received(), std::vector<uint8_t>{0x02});

    fake.cable.Queue({0xA5});
    EXPECT_EQ(FromCalc(), 0xA5) << "only the two line bits of the status count";
    EXPECT_EQ(TimedOut, 0);
}

} // namespace
