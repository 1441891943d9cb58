// The BlackLink against a fake tty whose modem lines lead to the virtual TI-86.
#include "cables/blacklink.h"
#include "cables/virtual_ti86.h"
#include "parallel/calc.h"
#include "state/front_end.h"
#include "state/state.h"
#include "tests/support/fake_modem.h"
#include "tests/support/link_rig.h"
#include "tests/support/program_talk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

using testsupport::FakeModem;
using testsupport::LinkRig;

namespace {

using Calls = std::vector<std::string>;

TEST(BlackLink, OpensExclusivelyWithBothLinesReleasedAndPutsTheTtyBack) {
    FakeModem fake;
    auto opening = cables::OpenBlackLink(fake, "/dev/ttyS0");
    ASSERT_TRUE(opening.port) << opening.problem.cause;
    EXPECT_EQ(opening.note, "");
    std::unique_ptr<pc::ParallelPort> port = std::move(opening.port);
    // 0xe is 0x2 for DTR, 0x4 for RTS and 0x8 for ST.
    const std::string released = "MSET 0xe"; // DTR, RTS and the ST it found
    // The lock is taken before the lines are read or changed, and each of the four MSETs leaves
    // both lines released, so opening never pulls one of them.
    EXPECT_EQ(fake.calls,
              (Calls{"open /dev/ttyS0", "EXCL", "MGET", released, released, released, released}));
    EXPECT_EQ(port->ReadStatus(), 0x30) << "idle";
    // Forgetting the calls made so far leaves only those of the port's destructor to compare.
    fake.calls.clear();
    port.reset();
    // 0xa is DTR and ST without RTS, the state before opening. The lines go back first, while the
    // tty is still locked and open.
    EXPECT_EQ(fake.calls, (Calls{"MSET 0xa", "NXCL", "close"})) << "the lines as found";
}

TEST(BlackLink, DataBitsDriveDtrAndRtsAndStatusReadsDsrAndCts) {
    FakeModem fake;
    std::unique_ptr<pc::ParallelPort> port = cables::OpenBlackLink(fake, "/dev/ttyS0").port;
    ASSERT_TRUE(port);
    struct Case {
        uint8_t data;
        int outputs;
    };
    // Bit 0 of the data drives DTR and bit 1 drives RTS. 0xFC sets every other bit and must raise
    // neither line.
    for (Case c : {Case{0, 0}, Case{1, TIOCM_DTR}, Case{2, TIOCM_RTS},
                   Case{3, TIOCM_DTR | TIOCM_RTS}, Case{0xFC, 0}}) {
        port->WriteData(c.data);
        EXPECT_EQ(fake.Outputs(), c.outputs) << int(c.data);
    }
    struct Input {
        int lines;
        uint8_t status;
    };
    // DSR reads as 0x20 and CTS as 0x10. The last case adds RI and CD, which must not show in the
    // status: it stays 0x30.
    for (Input c : {Input{0, 0}, Input{TIOCM_DSR, 0x20}, Input{TIOCM_CTS, 0x10},
                    Input{TIOCM_DSR | TIOCM_CTS | TIOCM_RI | TIOCM_CD, 0x30}}) {
        fake.inputs = c.lines;
        EXPECT_EQ(port->ReadStatus(), c.status) << c.lines;
    }
    // The failure is set only now because opening makes an MGET of its own, which had to succeed.
    // 0x30 is also what an idle link reads as.
    fake.failures["MGET"] = EIO;
    EXPECT_EQ(port->ReadStatus(), 0x30) << "a tty that is gone reads as a cable with nothing on it";
}

TEST(BlackLink, UnusableTtySaysWhyAndHowToFixIt) {
    // The named call fails with this errno, and problem holds the cause and the advice the user
    // should get for that pair.
    struct Case {
        const char *call;
        int error;
        cables::Problem problem;
    };
    const std::string plugIn = "plug the cable in, or name the tty it appears as";
    const Case cases[] = {
        {"open",
         EACCES,
         {"permission denied",
          "join the dialout group (sudo usermod -aG dialout $USER), then log in again"}},
        {"open", ENOENT, {"no such device", plugIn}},
        {"open", ENXIO, {"the device is gone", plugIn}},
        {"open", ENODEV, {"the device is gone", plugIn}},
        {"EXCL",
         EBUSY,
         {"busy, held by another program", "close the other program that has it open"}},
        {"MGET", ENOTTY, {"not a serial port with modem lines", "name the tty of a serial port"}},
        {"MGET", EIO, {"the device is gone", plugIn}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.error));
        // A new fake for each case keeps one case's failure and its count of open descriptors out
        // of the next.
        FakeModem fake;
        fake.failures[c.call] = c.error;
        auto opening = cables::OpenBlackLink(fake, "/dev/ttyUSB0");
        EXPECT_FALSE(opening.port);
        EXPECT_EQ(opening.problem.cause, c.problem.cause);
        EXPECT_EQ(opening.problem.fix, c.problem.fix);
        // This matters most for EXCL and MGET, which fail after the tty has been opened.
        EXPECT_EQ(fake.openFds, 0) << "every descriptor opened is closed";
    }
}

// A pseudo-terminal, such as tarvik-ti86 stands behind, has no modem lines.
TEST(BlackLink, ATtyWithoutModemLinesIsRefused) {
    // O_NOCTTY keeps the new terminal from becoming the test's controlling terminal. Its other end
    // can be opened only after grantpt and unlockpt.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // This goes through the real system calls, not the fake, and must end in the same cause as the
    // ENOTTY case above.
    auto opening = cables::OpenBlackLink(cables::LinuxModem(), ptsname(master));
    EXPECT_FALSE(opening.port);
    EXPECT_EQ(opening.problem.cause, "not a serial port with modem lines");
    close(master);
}

TEST(BlackLink, SlowLineChangesAreNoted) {
    // The note expected below names 9 ms, so only 9000 may exceed SlowChangeMicros; 20 and 2000
    // have to be within it.
    for (uint64_t micros : {20u, 2000u, 9000u}) {
        SCOPED_TRACE(micros);
        FakeModem fake;
        fake.changeMicros = micros;
        auto opening = cables::OpenBlackLink(fake, "/dev/ttyUSB0");
        ASSERT_TRUE(opening.port) << "a slow cable is still the user's to try";
        if (micros <= cables::BlackLink::SlowChangeMicros)
            EXPECT_EQ(opening.note, "");
        else
            EXPECT_EQ(opening.note, "its line changes take 9 ms, too slow for the link (most "
                                    "USB-serial adapters are); a real serial port works");
    }
}

// The program's line driver and packets on LPT1, a BlackLink to the virtual TI-86 behind it.
struct ProgramOnBlackLink : ::testing::Test {
    // The variable is stored and the cable opened before the port is attached and Out and In are
    // pointed at it. A failed opening is only an EXPECT, since gtest's ASSERT macros cannot be
    // used in a constructor.
    ProgramOnBlackLink() {
        calc.Put(Str);
        auto opening = cables::OpenBlackLink(fake, "/dev/ttyS0");
        EXPECT_TRUE(opening.port) << opening.problem.cause;
        rig.machine.ports.Attach(1, LinkRig::Lpt1, std::move(opening.port), "BlackLink /dev/ttyS0");
        Out = LinkRig::Lpt1;
        // The status register sits one above the data register.
        In = LinkRig::Lpt1 + 1;
        fake.quiet = true;
    }

    // The data starts with its length, low byte first: 0x04 0x00 for the four letters of TEST.
    const ti86::Variable Str{0x0C, "STR", {0x04, 0x00, 'T', 'E', 'S', 'T'}};
    testsupport::TempDir dir;
    // Members are built in this order and destroyed in reverse: the calculator needs its clock and
    // folder, and the fake tty needs the calculator.
    pc::VirtualClock peerClock;
    cables::VirtualTi86 calc{peerClock, (dir.Path() / "ti86").string()};
    FakeModem fake{&calc};
    LinkRig rig; // last, so the port it owns goes before the fake tty
};

TEST_F(ProgramOnBlackLink, ListsGetsAndSends) {
    testsupport::Listing listing = testsupport::ListCalculator();
    EXPECT_EQ(listing.variables, testsupport::AsListed(calc.Variables()));
    EXPECT_EQ(listing.free, calc.FreeMemory());
    EXPECT_EQ(testsupport::GetVariable(Str), Str.data);

    const ti86::Variable sent{0x12, "PRG", {0x02, 0x00, 0xAA, 0x55}};
    testsupport::SendVariable(sent);
    // A missing variable has to end the test here, because the next line follows the pointer.
    ASSERT_NE(calc.Find("PRG"), nullptr);
    EXPECT_EQ(calc.Find("PRG")->data, sent.data);
    EXPECT_EQ(testsupport::GetVariable(sent), sent.data);
    EXPECT_EQ(TimedOut, 0);
}

// What the calculator sends from its LINK menu comes over a BlackLink as over any cable.
TEST_F(ProgramOnBlackLink, TakesWhatTheCalculatorSends) {
    // Stands in for the user when a variable is offered: whatever its type, it answers with the
    // one path in file, cut to the size of the buffer if need be.
    struct IntoOneFile : FrontEnd {
        std::string file;
        Naming NameOffer(const VarType &, char *name, size_t size) override {
            snprintf(name, size, "%s", file.c_str());
            return Naming::Named;
        }
    } front;
    front.file = (dir.Path() / "STR.86s").string();
    UseFrontEnd(front);
    // The calculator has to be sending before the program waits for it, or AwaitCalc would find
    // nothing begun.
    ASSERT_TRUE(calc.SendVariables({"STR"}));
    ASSERT_EQ(AwaitCalc(1000, false), Waited::Begun);
    EXPECT_TRUE(TakeSent(false));
    std::string file = front.file;
    // The saved file must match byte for byte one built from the same type, name and data.
    EXPECT_EQ(testsupport::ReadBytes(file), testsupport::VarFile({{Str.type, Str.name, Str.data}}));
}

TEST_F(ProgramOnBlackLink, AbsentCalculatorTimesOut) {
    // The calculator goes absent only after the fixture has opened the cable, so what times out is
    // the packet and not the opening.
    calc.SetFaults({.absent = true});
    EPacket(SCR);
    EXPECT_EQ(TimedOut, 1);
}

} // namespace
