// The Linux parallel-port backend against a fake ppdev layer, and the wiring of LPT1..3.
#include "cables/ppdev.h"
#include "cables/virtual_ti86.h"
#include "parallel/calc.h"
#include "state/state.h"
#include "tests/support/link_rig.h"
#include "tests/support/temp_dir.h"
#include "wiring/links.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <linux/ppdev.h>
#include <map>
#include <sstream>
#include <sys/ioctl.h>

using testsupport::BitPeer;
using testsupport::LinkRig;
using testsupport::TempDir;

namespace {

// A ppdev device with a cable behind it. Calls are logged by name ("CLAIM", "WDATA 2"); any
// call can be made to fail with an errno. The status register carries extra bits set, as a
// real port's does.
class FakePpdev : public cables::PpdevSystem {
  public:
    static constexpr uint8_t OtherStatusBits = 0xC7;

    explicit FakePpdev(pc::Clock &clock) : cable(clock) {}

    int Open(const std::string &path) override {
        calls.push_back("open " + path);
        if (Fail("open")) return -1;
        openFds++;
        return ++lastFd;
    }

    int Close(int) override {
        calls.push_back("close");
        openFds--;
        return 0;
    }

    int Ioctl(int fd, unsigned long request, void *arg) override {
        auto byte = static_cast<unsigned char *>(arg);
        switch (request) {
        case PPEXCL:
            exclusiveFd = fd;
            return Logged("EXCL");
        case PPCLAIM:
            if (refuseExclusive && exclusiveFd == fd) {
                calls.push_back("CLAIM");
                errno = ENXIO;
                return -1;
            }
            return Logged("CLAIM");
        case PPSETMODE:
            return Logged("SETMODE " + std::to_string(*static_cast<int *>(arg)));
        case PPRELEASE:
            return Logged("RELEASE");
        case PPWDATA:
            cable.WriteData(*byte);
            return Logged("WDATA " + std::to_string(*byte));
        case PPWCONTROL:
            cable.WriteControl(*byte);
            return Logged("WCONTROL " + std::to_string(*byte));
        case PPRSTATUS:
            *byte = cable.ReadStatus() | OtherStatusBits;
            return Logged("RSTATUS");
        }
        errno = EINVAL;
        return -1;
    }

    std::map<std::string, int> failures; // call name to errno
    bool refuseExclusive = false;        // a claim after EXCL fails, as on a shared port
    std::vector<std::string> calls;
    int openFds = 0;
    BitPeer cable;

  private:
    bool Fail(const std::string &name) {
        auto failure = failures.find(name);
        if (failure == failures.end()) return false;
        errno = failure->second;
        return true;
    }

    int Logged(const std::string &call) {
        calls.push_back(call);
        return Fail(call.substr(0, call.find(' '))) ? -1 : 0;
    }

    int lastFd = 2, exclusiveFd = -1;
};

using Calls = std::vector<std::string>;

const std::string Compat = "SETMODE 256";

TEST(Ppdev, ClaimsExclusivelyInCompatibilityModeAndReleasesAtTheEnd) {
    pc::VirtualClock clock;
    FakePpdev fake(clock);
    auto opening = cables::OpenPpdev(fake, "/dev/parport0", true);
    ASSERT_TRUE(opening.port);
    EXPECT_EQ(fake.calls, (Calls{"open /dev/parport0", "EXCL", "CLAIM", Compat}));
    fake.calls.clear();
    opening.port.reset();
    EXPECT_EQ(fake.calls, (Calls{"RELEASE", "close"}));
}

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
