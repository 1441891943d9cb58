// The wiring of LPT1..3 to the machine's own ports behind a fake ppdev layer and to the virtual
// TI-86: the kernel's addresses, unusable ports, the calculator's faults and folder.
#include "cables/virtual_ti86.h"
#include "tests/support/fake_ppdev.h"
#include "tests/support/link_rig.h"
#include "tests/support/temp_dir.h"
#include "wiring/links.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

using testsupport::FakePpdev;
using testsupport::LinkRig;
using testsupport::TempDir;

namespace {

// The machine: device files and /proc entries in folders of the test's own.
struct Wiring {
    Wiring() {
        setting.calcFolder = (calcDir.Path() / "ti86").string();
        setting.devDir = dev.Str();
        setting.procDir = proc.Str();
        setting.system = &fake;
        setting.messages = &messages;
    }

    void Port(int index, const std::string &baseAddr = "") {
        dev.File("parport" + std::to_string(index));
        proc.Dir("parport" + std::to_string(index));
        if (!baseAddr.empty())
            std::ofstream(proc.Path() / ("parport" + std::to_string(index)) / "base-addr")
                << baseAddr;
    }

    std::string Device(int index) const { return dev.Str() + "/parport" + std::to_string(index); }

    TempDir dev, proc, calcDir;
    pc::VirtualClock peerClock;
    FakePpdev fake{peerClock};
    std::ostringstream messages;
    wiring::LinkSetting setting;
    LinkRig rig; // last, so its ports go before the fake they use
};

TEST(Links, RealPortsWithTheKernelsBaseAddresses) {
    Wiring m;
    m.Port(0, "888\t1912\n");
    m.Port(2);
    m.setting.plan = wiring::ParseLinkPlan("auto", "TARVIK_LINK", m.messages);
    wiring::WireLinks(m.rig.machine, wiring::Pace::Fast, m.setting);
    EXPECT_EQ(m.rig.machine.ports.Base(1), 888);
    EXPECT_EQ(m.rig.machine.ports.Description(1), m.Device(0));
    EXPECT_EQ(m.rig.machine.ports.Base(2), 0x278) << "the first port left is the calculator's";
    EXPECT_EQ(m.rig.machine.ports.Description(2), "virtual TI-86");
    EXPECT_EQ(m.rig.machine.ports.Base(3), 0x3BC) << "the usual address when the kernel says none";
    EXPECT_EQ(m.rig.machine.ports.Description(3), m.Device(2));
    EXPECT_EQ(m.messages.str(), "");
}

TEST(Links, UnusablePortIsAbsentAndTheUserIsTold) {
    struct Case {
        const char *mode;
        std::string description; // after the device's name
        bool virtualOnLpt1;
    };
    for (const Case &c : {Case{"parport", " unusable: permission denied", false},
                          Case{"auto", " unusable: permission denied", true}}) {
        SCOPED_TRACE(c.mode);
        Wiring m;
        m.Port(0);
        m.fake.failures["open"] = EACCES;
        m.setting.plan = wiring::ParseLinkPlan(c.mode, "TARVIK_LINK", m.messages);
        wiring::WireLinks(m.rig.machine, wiring::Pace::Fast, m.setting);
        std::string noted = m.Device(0) + c.description;
        if (c.virtualOnLpt1) {
            EXPECT_EQ(m.rig.machine.ports.Description(1), "virtual TI-86 (" + noted + ")");
            EXPECT_EQ(m.rig.machine.ports.Base(1), 0x378);
        } else {
            EXPECT_EQ(m.rig.machine.ports.Description(1), noted);
            EXPECT_EQ(m.rig.machine.ports.Base(1), 0);
            EXPECT_EQ(m.rig.machine.ports.Port(1), nullptr);
        }
        std::string message = m.messages.str();
        for (const std::string &part :
             {m.Device(0), std::string("LPT1"), std::string("permission denied"),
              std::string("sudo usermod -aG lp $USER")})
            EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

TEST(Links, WithoutRealPorts) {
    struct Case {
        const char *mode;
        bool realPort;
        std::string description;
    };
    for (const Case &c :
         {Case{"auto", false, "virtual TI-86"}, Case{"virtual", true, "virtual TI-86"},
          Case{"parport", false, "/parport0 unusable: no such device"}}) {
        SCOPED_TRACE(c.mode);
        Wiring m;
        if (c.realPort) m.Port(0);
        m.setting.plan = wiring::ParseLinkPlan(c.mode, "TARVIK_LINK", m.messages);
        wiring::WireLinks(m.rig.machine, wiring::Pace::Fast, m.setting);
        std::string description = m.rig.machine.ports.Description(1);
        EXPECT_TRUE(description.ends_with(c.description)) << description;
        EXPECT_TRUE(m.fake.calls.empty());
        EXPECT_EQ(m.rig.machine.ports.Description(2), "");
    }
}

// Whichever way the virtual TI-86 comes to be wired, it misbehaves as it is asked to.
TEST(Links, TheVirtualCalculatorTakesItsFaults) {
    for (const char *mode : {"virtual", "auto"}) {
        SCOPED_TRACE(mode);
        Wiring m;
        m.setting.plan = wiring::ParseLinkPlan(mode, "TARVIK_LINK", m.messages);
        m.setting.calcFaults = {.freeMemory = 123};
        wiring::WireLinks(m.rig.machine, wiring::Pace::Fast, m.setting);
        auto *calc = dynamic_cast<cables::VirtualTi86 *>(m.rig.machine.ports.Port(1));
        ASSERT_NE(calc, nullptr);
        EXPECT_EQ(calc->FreeMemory(), 123u);
    }
}

// The faults the settings give, read once: a word not understood is named on one line, however
// often the ports are wired again.
TEST(Links, CalculatorFaultsComeFromTheSettings) {
    Wiring m;
    wiring::Settings settings;
    settings.link = "virtual";
    settings.calcFolder = m.setting.calcFolder;
    settings.calcFaults = "free=77,slow";
    wiring::WireLinks(m.rig.machine, wiring::Pace::Fast, settings, m.messages);
    m.rig.machine.ChoosePort(2); // the program chooses LPT2, then LPT1 again
    m.rig.machine.ChoosePort(1);
    EXPECT_EQ(m.messages.str(), "tarvik: calculator fault not understood: slow\n");
    auto *calc = dynamic_cast<cables::VirtualTi86 *>(m.rig.machine.ports.Port(1));
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->FreeMemory(), 77u);
}

// A calculator folder that cannot be made: the calculator still answers, and the user is told
// once, naming the folder and the reason, on standard error and in the port's description.
TEST(Links, ACalculatorFolderThatCannotBeMadeIsSaid) {
    Wiring m;
    std::ofstream(m.calcDir.Path() / "plain") << "not a folder";
    std::string folder = (m.calcDir.Path() / "plain" / "ti86").string();
    m.setting.calcFolder = folder;
    m.setting.plan = wiring::ParseLinkPlan("virtual", "TARVIK_LINK", m.messages);
    wiring::WireLinks(m.rig.machine, wiring::Pace::Fast, m.setting);
    std::string reason = "cannot create " + folder + ": Not a directory";
    EXPECT_EQ(m.messages.str(),
              "tarvik: the virtual TI-86's memory will not be kept: " + reason + "\n");
    EXPECT_EQ(m.rig.machine.ports.Description(1),
              "virtual TI-86 (memory not kept: " + reason + ")");
    EXPECT_NE(m.rig.machine.ports.Port(1), nullptr);
}

TEST(Links, KernelBaseFallsBackToTheUsualAddresses) {
    TempDir proc;
    EXPECT_EQ(wiring::KernelBase(proc.Str(), 0), 0x378);
    EXPECT_EQ(wiring::KernelBase(proc.Str(), 1), 0x278);
    EXPECT_EQ(wiring::KernelBase(proc.Str(), 2), 0x3BC);
    proc.Dir("parport1");
    std::ofstream(proc.Path() / "parport1" / "base-addr") << "632\t1656\n";
    EXPECT_EQ(wiring::KernelBase(proc.Str(), 1), 632);
}

} // namespace
