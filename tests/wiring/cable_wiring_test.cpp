// GrayLinks, BlackLinks and SilverLinks behind the PC's printer ports, as the link plan names
// them or auto finds them, against pseudo-terminals, fake ttys and a fake USB bus.
#include "parallel/calc.h"
#include "shell/port.h"
#include "state/state.h"
#include "tests/support/fake_modem.h"
#include "tests/support/fake_silverlink.h"
#include "tests/support/link_rig.h"
#include "tests/support/program_talk.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"
#include "wiring/links.h"

#include <gtest/gtest.h>

#include <libusb.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

using testsupport::LinkRig;
using testsupport::Pty;

namespace {

// A PC with no parallel ports, the fakes at hand for the wiring.
struct Wired {
    // The setting holds pointers to the fakes in this same object, so a Wired has to stay where it
    // was built. The body runs after all members are made, which is why it may use those declared
    // further down.
    Wired() {
        setting.calcFolder = (dir.Path() / "calc").string();
        setting.devDir = (dir.Path() / "dev").string(); // no parallel ports
        setting.procDir = (dir.Path() / "proc").string();
        setting.modem = &modem;
        setting.usb = &usb;
        setting.messages = &messages;
        usb.devices["1-4"] = &silver;
    }
    // Complaints from parsing the plan and from wiring it go to the same stream, so an empty
    // messages shows that neither had anything to say. A fault in a fake has to be set before this
    // call, because the cables are tried during it.
    void Wire(const std::string &plan) {
        setting.plan = wiring::ParseLinkPlan(plan, "TARVIK_LINK", messages);
        wiring::WireLinks(rig.machine, wiring::Pace::Fast, setting);
    }
    std::string Title(int lpt) const { return rig.machine.ports.Description(lpt); }
    void Choose(int lpt) { rig.machine.ChoosePort(lpt); }

    // Has to come first: members are made in the order they are declared, and both SilverLinks
    // take their folders from it. The clock stands before them for the same reason.
    testsupport::TempDir dir;
    pc::VirtualClock usbClock;
    testsupport::FakeSilverLink silver{usbClock, dir.Path() / "silver"};
    testsupport::FakeSilverLink second{usbClock, dir.Path() / "second"}; // not plugged in
    testsupport::FakeUsb usb;
    testsupport::FakeModem modem;
    std::ostringstream messages;
    wiring::LinkSetting setting;
    LinkRig rig; // last, so the ports it owns go before the fakes behind them
};

// With Wired as a separate base, tests use its members directly, and a test with a table of cases
// can still build a fresh Wired for each one.
struct CableWiring : Wired, ::testing::Test {};

TEST_F(CableWiring, NamedCablesStandBehindTheirPorts) {
    Wire("lpt1=black:/dev/ttyS0,lpt3=silver");
    EXPECT_EQ(Title(1), "BlackLink /dev/ttyS0");
    EXPECT_NE(rig.machine.ports.Port(1), nullptr);
    // The plan does not mention LPT2, so it gets neither a cable nor a title.
    EXPECT_EQ(Title(2), "");
    EXPECT_EQ(Title(3), "SilverLink (USB 1-4)");
    EXPECT_NE(rig.machine.ports.Port(3), nullptr);
    EXPECT_EQ(messages.str(), "");
}

TEST_F(CableWiring, AutoTakesEverySilverLinkPluggedInThenTheCalculator) {
    // With two cables on the bus, LPT1 and LPT2 are taken and the virtual calculator gets LPT3,
    // the first port left.
    usb.devices["3-1.2"] = &second;
    Wire("auto");
    EXPECT_EQ(Title(1), "SilverLink (USB 1-4)");
    EXPECT_EQ(Title(2), "SilverLink (USB 3-1.2)");
    EXPECT_EQ(Title(3), "virtual TI-86");
    EXPECT_TRUE(modem.calls.empty()) << "no serial port is probed";
}

TEST_F(CableWiring, AnUnusableCableSaysWhyInOneLineAndInTheTitle) {
    struct Case {
        std::string plan;
        // Takes the Wired to spoil as an argument, since the one used is made inside the loop and
        // is not the fixture's own.
        std::function<void(Wired &)> spoil;
        int lpt;
        std::string title, message;
    };
    // Two rows fail in opening the device, two in finding it. For silver:2 the bus still holds its
    // one cable, so the second is missing and the reason gives the number found; with the bus
    // emptied, the reason is that none is plugged in.
    const Case cases[] = {
        {"lpt1=black:/dev/ttyS0", [](Wired &t) { t.modem.failures["open"] = EACCES; }, 1,
         "BlackLink /dev/ttyS0 unusable: permission denied",
         "tarvik: LPT1 (BlackLink /dev/ttyS0) cannot be used: permission denied. To fix it, join "
         "the dialout group (sudo usermod -aG dialout $USER), then log in again. LPT1 stays "
         "unconnected.\n"},
        {"lpt2=silver", [](Wired &t) { t.usb.openResult = LIBUSB_ERROR_ACCESS; }, 2,
         "SilverLink unusable: permission denied",
         "tarvik: LPT2 (SilverLink) cannot be used: permission denied. To fix it, install the "
         "udev rule 60-tarvik-silverlink.rules (see the README), then plug the cable in again. "
         "LPT2 stays unconnected.\n"},
        {"lpt2=silver:2", [](Wired &) {}, 2,
         "SilverLink 2 unusable: only 1 SilverLink is plugged in",
         "tarvik: LPT2 (SilverLink 2) cannot be used: only 1 SilverLink is plugged in. To fix "
         "it, plug the cable in. LPT2 stays unconnected.\n"},
        {"lpt3=silver", [](Wired &t) { t.usb.devices.clear(); }, 3,
         "SilverLink unusable: no SilverLink is plugged in",
         "tarvik: LPT3 (SilverLink) cannot be used: no SilverLink is plugged in. To fix it, plug "
         "the cable in. LPT3 stays unconnected.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plan);
        // A new Wired for each case starts with no failures set and no messages, so one row cannot
        // affect the next.
        Wired t;
        c.spoil(t);
        t.Wire(c.plan);
        EXPECT_EQ(t.Title(c.lpt), c.title);
        // The port itself is absent, yet its title remains to tell the reason.
        EXPECT_EQ(t.rig.machine.ports.Port(c.lpt), nullptr);
        // Comparing the whole text also proves that nothing else was said, such as a second line
        // for the same cable.
        EXPECT_EQ(t.messages.str(), c.message);
    }
}

TEST_F(CableWiring, ASilverLinkPluggedInLaterIsFoundWhenItsPortIsChosen) {
    // Emptied before the first wiring, so LPT2 starts without a port. The cable is put on the bus
    // only afterwards, and Choose has to follow that, as it is the new wiring that finds it.
    usb.devices.clear();
    Wire("lpt2=silver");
    EXPECT_EQ(rig.machine.ports.Port(2), nullptr);
    usb.devices["1-4"] = &silver;
    Choose(2);
    EXPECT_EQ(Title(2), "SilverLink (USB 1-4)");
    EXPECT_NE(rig.machine.ports.Port(2), nullptr);
}

// Though a SilverLink is plugged in and the machine has a printer port.
TEST_F(CableWiring, NoneLeavesEveryPortUnconnected) {
    // The constructor only names this folder; it has to exist before the device file can be made
    // in it.
    fs::create_directories(dir.Path() / "dev");
    std::ofstream(dir.Path() / "dev" / "parport0").close(); // a real port, left alone too
    Wire("none");
    for (int lpt = 1; lpt <= pc::Ports::Count; lpt++) {
        EXPECT_EQ(rig.machine.ports.Port(lpt), nullptr) << lpt;
        EXPECT_EQ(Title(lpt), "") << lpt;
    }
    EXPECT_EQ(messages.str(), "");
}

// Counts what the program writes to a port, as the commands' progress does.
class Counter : public pc::ForwardingPort {
  public:
    // Owns the port it wraps but only refers to the count. The count thus goes on when wiring
    // replaces the ports and new Counters are made around them.
    Counter(std::unique_ptr<pc::ParallelPort> inner, int &writes)
        : ForwardingPort(std::move(inner)), writes_(writes) {}
    void WriteData(uint8_t value) override {
        ++writes_;
        // The byte still has to reach the port behind, or the calculator would never get the
        // program's packets.
        ForwardingPort::WriteData(value);
    }

  private:
    int &writes_;
};

// The program sets another port up, which wires every port again: the front end's counter is
// still in front of each, and counts what the program says there.
TEST_F(CableWiring, WhatAFrontEndPutBeforeThePortsSurvivesAPortChange) {
    int writes = 0;
    // Put in place before the first wiring; the function is kept and must give a Counter again for
    // the ports made by later wirings.
    rig.machine.ports.PutInFront([&writes](std::unique_ptr<pc::ParallelPort> port) {
        return std::make_unique<Counter>(std::move(port), writes);
    });
    Wire("lpt1=virtual,lpt2=silver");
    // LptPort has to be set before PortInit, which takes the choice from it. The check on
    // ChosenLpt stops the test if that did not happen, since the listing below must come from
    // LPT2.
    LptPort = 2;
    PortInit();
    ASSERT_EQ(rig.machine.ChosenLpt(), 2);
    for (int lpt : {1, 2})
        EXPECT_NE(dynamic_cast<Counter *>(rig.machine.ports.Port(lpt)), nullptr) << lpt;
    // Taken after the set-up, so that writes made while wiring and choosing the port do not count
    // as the listing's.
    int before = writes;
    // The variables are the SilverLink's, which shows that the program talks to LPT2 and not to
    // the virtual calculator on LPT1.
    EXPECT_EQ(testsupport::ListCalculator().variables,
              testsupport::AsListed(silver.memory().Variables()));
    EXPECT_GT(writes, before);
}

TEST_F(CableWiring, SlowLineChangesAreToldOnce) {
    // 9000 microseconds is the 9 ms of the message below.
    modem.changeMicros = 9000;
    Wire("lpt1=black:/dev/ttyUSB0");
    // Two choices wire the ports twice more, three times in all, yet the warning must appear once.
    // Unlike a cable that cannot be opened, a slow one keeps its plain title.
    Choose(2);
    Choose(1);
    EXPECT_EQ(Title(1), "BlackLink /dev/ttyUSB0") << "still the user's to try";
    EXPECT_EQ(messages.str(), "tarvik: LPT1 (BlackLink /dev/ttyUSB0): its line changes take 9 "
                              "ms, too slow for the link (most USB-serial adapters are); a real "
                              "serial port works.\n");
}

// The program's packets through the byte-cable port and the SilverLink to the calculator.
TEST_F(CableWiring, TheProgramListsGetsAndSendsThroughASilverLink) {
    // The data begins with its length, low byte first: 0x04, 0x00 is 4, for the four letters of
    // TEST. PRG below is built the same way, with 2 for its two bytes.
    const ti86::Variable str{0x0C, "STR", {0x04, 0x00, 'T', 'E', 'S', 'T'}};
    silver.memory().Store(str);
    Wire("lpt1=silver");
    // Stops here if the cable was not wired, as the talk below needs a port; the title printed
    // gives the reason.
    ASSERT_NE(rig.machine.ports.Port(1), nullptr) << Title(1);
    // The program reaches the port through these two addresses: data is written at the base, and
    // the status lines are read one above it. They are set by hand here, without PortInit.
    Out = rig.machine.ports.Base(1);
    In = Out + 1;
    testsupport::Listing listing = testsupport::ListCalculator();
    EXPECT_EQ(listing.variables, testsupport::AsListed({str}));
    EXPECT_EQ(listing.free, silver.memory().Free());
    EXPECT_EQ(testsupport::GetVariable(str), str.data);

    const ti86::Variable sent{0x12, "PRG", {0x02, 0x00, 0xAA, 0x55}};
    testsupport::SendVariable(sent);
    // Has to be an ASSERT, since the next line dereferences what Find returns.
    ASSERT_NE(silver.memory().Find("PRG"), nullptr);
    EXPECT_EQ(silver.memory().Find("PRG")->data, sent.data);
    EXPECT_EQ(TimedOut, 0);
}

TEST(GrayLinkWiring, TheTitleNamesTheCableOrWhyItCannotBeUsed) {
    // Declared before the rig and so destroyed after it: the terminal outlives the port that has
    // it open.
    Pty pty;
    testsupport::LinkRig rig;
    std::ostringstream messages;
    wiring::LinkSetting setting;
    setting.messages = &messages;
    setting.plan = wiring::ParseLinkPlan("lpt2=gray:" + pty.path + ",lpt3=gray:/nonexistent/tty",
                                         "TARVIK_LINK", messages);
    wiring::WireLinks(rig.machine, wiring::Pace::Fast, setting);
    EXPECT_EQ(rig.machine.ports.Description(1), "");
    EXPECT_EQ(rig.machine.ports.Description(2), "GrayLink " + pty.path);
    // A GrayLink has no printer port address of its own, so LPT2 answers at the usual one.
    EXPECT_EQ(rig.machine.ports.Base(2), 0x278);
    EXPECT_EQ(rig.machine.ports.Description(3),
              "GrayLink /nonexistent/tty unusable: no such device");
    EXPECT_EQ(rig.machine.ports.Port(3), nullptr);
    EXPECT_EQ(messages.str(), "tarvik: LPT3 (GrayLink /nonexistent/tty) cannot be used: no such "
                              "device. To fix it, plug the cable in, or name the tty it appears "
                              "as. LPT3 stays unconnected.\n");
}

// Choosing a port wires every port again; what the user was told already is not told twice.
TEST(GrayLinkWiring, WiringAgainSaysOnlyWhatIsNew) {
    testsupport::LinkRig rig;
    std::ostringstream messages;
    wiring::LinkSetting setting;
    setting.messages = &messages;
    setting.plan = wiring::ParseLinkPlan("lpt3=gray:/nonexistent/tty", "TARVIK_LINK", messages);
    wiring::WireLinks(rig.machine, wiring::Pace::Fast, setting);
    std::string told = messages.str();
    rig.machine.ChoosePort(3);
    rig.machine.ChoosePort(2);
    EXPECT_EQ(messages.str(), told);
    // Without this, the comparison above would also pass if nothing had ever been told. One line
    // break means one message.
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1);
}

// Choosing another port sets the ports up again: a cable that came since is found.
TEST(GrayLinkWiring, ChoosingAPortSetsItUpAgain) {
    testsupport::TempDir dir;
    std::string path = (dir.Path() / "tty").string();
    testsupport::LinkRig rig;
    std::ostringstream messages;
    wiring::LinkSetting setting;
    setting.messages = &messages;
    setting.plan = wiring::ParseLinkPlan("lpt2=gray:" + path, "TARVIK_LINK", messages);
    wiring::WireLinks(rig.machine, wiring::Pace::Fast, setting);
    // Nothing exists at the path yet, so the first wiring leaves LPT2 without a port.
    EXPECT_EQ(rig.machine.ports.Port(2), nullptr);
    Pty pty;
    // The system picks the pseudo-terminal's name, while the plan was fixed earlier; the link
    // makes the terminal appear under the planned name.
    fs::create_symlink(pty.path, path);
    rig.machine.ChoosePort(2);
    EXPECT_EQ(PortAddr(2), 0x278);
    EXPECT_EQ(rig.machine.ports.Description(2), "GrayLink " + path);
}

} // namespace
