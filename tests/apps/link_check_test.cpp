// tarvik check on every cable the suite fakes (ppdev, a BlackLink's modem lines, a GrayLink on
// a pseudo-terminal to tarvik-ti86, a SilverLink on the fake USB bus), with the calculator
// behind it present, absent, silent half-way and damaging bytes; and on cables that cannot be
// used, each failing at its own step with its next step.
#include "apps/commands/link_check.h"
#include "shell/port.h"
#include "state/state.h"
#include "tests/support/fake_modem.h"
#include "tests/support/fake_ppdev.h"
#include "tests/support/fake_silverlink.h"
#include "tests/support/far_ti86.h"
#include "tests/support/link_rig.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "wiring/links.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::Lines;
using testsupport::SplitLines;

struct Calc {
    const char *what;
    ti86::Faults faults;   // of a calculator in this process
    const char *farFaults; // of tarvik-ti86's
    bool answers;
    std::string last; // the beginning of the last line
};

// Its bytes either way: the ready check 4 + 4, the screen request 4, its ACK 4, the screen's
// header 4; a hundred bytes more are well within the screen.
const Calc Calcs[] = {
    {"present", {}, "", true, "calculator's screen: 1024 bytes came whole in "},
    {"absent", {.absent = true}, "absent", false, "calculator: no answer in "},
    {"silent",
     {.stopAfterBytes = 120},
     "silent-after=120",
     false,
     "calculator's screen: its answer stopped after "},
    {"damaging",
     {.corruptByte = 100},
     "corrupt=100",
     false,
     "calculator's screen: came damaged (its bytes do not match their checksum)"},
};

// The cables' far ends, with a calculator of its own behind each but the pseudo-terminal's.
struct FarEnds {
    FarEnds() {
        usb.devices["1-4"] = &silver;
        modem.quiet = true;
    }

    void SetFaults(const ti86::Faults &faults) {
        calc.SetFaults(faults);
        silver.SetFaults(faults);
    }

    testsupport::TempDir folders;
    pc::VirtualClock clock;
    cables::VirtualTi86 calc{clock, (folders.Path() / "ti86").string()};
    testsupport::FakePpdev ppdev{clock, &calc};
    testsupport::FakeModem modem{&calc};
    testsupport::FakeSilverLink silver{clock, folders.Path() / "silver"};
    testsupport::FakeUsb usb;
};

struct CheckTest : ::testing::Test {
    CheckTest() {
        setting.messages = &messages;
        setting.problems = &problems;
        setting.devDir = dev.Str();
        setting.procDir = proc.Str();
        setting.sysDir = sys.Str();
        setting.calcFolder = (dir.Path() / "virtual").string();
        dev.File("parport0");
        proc.Dir("parport0");
        TimeDelay = 10; // half a second, for the waits that run out
        Behind({});
    }
    ~CheckTest() override { Unplug(); }

    // Fresh far ends, their calculators misbehaving as faults say.
    void Behind(const ti86::Faults &faults) {
        Unplug();
        far = std::make_unique<FarEnds>();
        far->SetFaults(faults);
        setting.system = &far->ppdev;
        setting.modem = &far->modem;
        setting.usb = &far->usb;
    }

    // The ports go before the far ends they use.
    void Unplug() {
        for (int lpt = 1; lpt <= pc::Ports::Count; lpt++)
            rig.machine.ports.Detach(lpt);
        problems.clear();
    }

    // The check of LPT1 wired as plan says; its lines, and whether a calculator answered.
    bool Check(const std::string &plan, Lines &lines) {
        setting.plan = wiring::ParseLinkPlan(plan, "TARVIK_LINK", messages);
        wiring::WireLinks(rig.machine, wiring::Pace::Fast, setting);
        LptPort = 1;
        PortInit();
        std::ostringstream out;
        bool answered = apps::CheckLink(rig.machine, setting, problems, 1, out);
        lines = SplitLines(out.str());
        return answered;
    }

    void ExpectCalc(const std::string &plan, const Calc &calc, const Lines &cableSteps) {
        Lines lines;
        EXPECT_EQ(Check(plan, lines), calc.answers);
        ASSERT_GE(lines.size(), 6u + cableSteps.size() + 1);
        EXPECT_EQ(Lines(lines.begin() + 6, lines.begin() + 6 + long(cableSteps.size())),
                  cableSteps);
        EXPECT_TRUE(lines.back().starts_with(calc.last)) << lines.back();
        EXPECT_EQ(lines.back().find("; next: ") != std::string::npos, !calc.answers);
    }

    testsupport::TempDir dir, dev, proc, sys;
    std::ostringstream messages;
    std::vector<wiring::PortProblem> problems;
    wiring::LinkSetting setting;
    testsupport::LinkRig rig;
    std::unique_ptr<FarEnds> far;
};

Lines Opened(const std::string &device) {
    return {"LPT1 " + device + " present: yes", "LPT1 " + device + " permitted: yes",
            "LPT1 " + device + " held by no other program: yes"};
}

TEST_F(CheckTest, FindsTheCablesAndWhatEachPortUses) {
    dev.File("ttyUSB0");
    dev.File("ttyS0");
    dev.File("ttyS1");
    sys.Dir("class/tty/ttyS1");
    std::ofstream((sys.Path() / "class/tty/ttyS1/type").string()) << "4\n"; // a UART answers
    Lines lines;
    Check("lpt1=parport0,lpt3=silver", lines);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 6),
              (Lines{"parallel ports: " + dev.Str() + "/parport0",
                     "serial ttys: " + dev.Str() + "/ttyS1, " + dev.Str() + "/ttyUSB0",
                     "SilverLinks on USB: SilverLink (USB 1-4)", "LPT1: " + dev.Str() + "/parport0",
                     "LPT2: nothing", "LPT3: SilverLink (USB 1-4)"}));
}

TEST_F(CheckTest, Ppdev) {
    for (const Calc &c : Calcs) {
        SCOPED_TRACE(c.what);
        Behind(c.faults);
        Lines steps = Opened(dev.Str() + "/parport0");
        steps.push_back("LPT1 lines: both released, as they should be when idle");
        ExpectCalc("lpt1=parport0", c, steps);
    }
}

TEST_F(CheckTest, ModemLines) {
    for (const Calc &c : Calcs) {
        SCOPED_TRACE(c.what);
        Behind(c.faults);
        Lines steps = Opened("BlackLink /dev/ttyS0");
        steps.push_back("LPT1 lines: both released, as they should be when idle");
        ExpectCalc("lpt1=black:/dev/ttyS0", c, steps);
    }
}

TEST_F(CheckTest, SilverLink) {
    for (const Calc &c : Calcs) {
        SCOPED_TRACE(c.what);
        Behind(c.faults);
        ExpectCalc("lpt1=silver", c, Opened("SilverLink (USB 1-4)"));
    }
}

TEST_F(CheckTest, GrayLinkOnAPseudoTerminal) {
    for (const Calc &c : Calcs) {
        SCOPED_TRACE(c.what);
        testsupport::FarTi86 far((dir.Path() / "far").string(), c.farFaults);
        ASSERT_FALSE(far.Path().empty());
        ExpectCalc("lpt1=gray:" + far.Path(), c, Opened("GrayLink " + far.Path()));
    }
}

TEST_F(CheckTest, TheBuiltInCalculator) {
    Lines lines;
    EXPECT_TRUE(Check("virtual", lines));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[6], "LPT1 cable: none needed: the built-in virtual TI-86");
}

// A cable that cannot be used fails at its step, with what to do next; the calculator is not
// asked.
TEST_F(CheckTest, ACableThatCannotBeUsed) {
    const std::string parport = "LPT1 " + dev.Str() + "/parport0";
    struct Case {
        const char *what;
        int openError; // of the ppdev device
        std::string plan;
        Lines steps;
    } cases[] = {
        {"not permitted",
         EACCES,
         "lpt1=parport0",
         {parport + " present: yes",
          parport + " permitted: no, permission denied; next: join the lp group (sudo usermod "
                    "-aG lp $USER), then log in again"}},
        {"held",
         EBUSY,
         "lpt1=parport0",
         {parport + " present: yes", parport + " permitted: yes",
          parport + " held by no other program: no, busy, held by another program; next: close "
                    "the other program that has it open"}},
        {"not there",
         0,
         "lpt1=gray:/nonexistent/tty",
         {"LPT1 GrayLink /nonexistent/tty present: no, no such device; next: plug the cable in, "
          "or name the tty it appears as"}},
        {"no cable",
         0,
         "lpt2=virtual",
         {"LPT1 cable: none; next: plug one in, or name it in TARVIK_LINK (LPT1=gray:/dev/ttyUSB0, "
          "=silver, =parport0, =black:/dev/ttyS0)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Behind({});
        if (c.openError) far->ppdev.failures["open"] = c.openError;
        Lines lines;
        EXPECT_FALSE(Check(c.plan, lines));
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(Lines(lines.begin() + 6, lines.end()), c.steps);
    }
}

// A calculator in the middle of a transfer holds a line low: the program would take it for the
// start of a bit.
TEST_F(CheckTest, LinesThatAreNotIdle) {
    testsupport::FakeModem alone; // no calculator: the test sets its lines
    alone.quiet = true;
    alone.inputs = TIOCM_DSR; // line B low
    setting.modem = &alone;
    Lines lines;
    EXPECT_FALSE(Check("lpt1=black:/dev/ttyS0", lines));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "LPT1 lines: line B held low; next: a calculator in the middle of a "
                            "transfer holds them: press EXIT on it, or take the cable out of it "
                            "and put it back");
    Unplug(); // before the tty it uses goes
}

} // namespace
