// The SilverLink through the real libusb, on the USB bus umockdev emulates: enumeration, the
// names by bus and port, descriptors, claiming, resetting and bulk transfers as the kernel's
// usbfs would carry them.
#include "cables/silverlink.h"
#include "tests/support/fake_silverlink.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usbfs_silverlink.h"
#include "tests/support/wire_pc.h"

#include <gtest/gtest.h>

#include <libusb.h>
#include <umockdev.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::Bytes;
using testsupport::FakeSilverLink;
using testsupport::UsbfsSilverLink;

namespace {

using Calls = std::vector<std::string>;

// The bus is laid out before libusb first looks at it, and stays for the whole test program:
// a hub at 1-3 with a SilverLink on its port 2, one at 1-4 with endpoints of its own, one at 1-5.
struct Bus {
    Bus() {
        nonstandard.endpoints = {{0x04, 0x02, 32}, {0x83, 0x02, 32}};
        testsupport::AddUsbHub(testbed, "1-3", 2);
        ports.push_back(std::make_unique<UsbfsSilverLink>(testbed, "1-3.2", 3, onHub));
        ports.push_back(std::make_unique<UsbfsSilverLink>(testbed, "1-4", 4, nonstandard));
        ports.push_back(std::make_unique<UsbfsSilverLink>(testbed, "1-5", 5, spare));
    }
    ~Bus() {
        ports.clear();
        g_object_unref(testbed); // and its folder
    }

    UMockdevTestbed *testbed = umockdev_testbed_new();
    testsupport::TempDir dir;
    pc::VirtualClock clock;
    FakeSilverLink onHub{clock, dir.Path() / "hub"}, nonstandard{clock, dir.Path() / "own"},
        spare{clock, dir.Path() / "spare"};
    std::vector<std::unique_ptr<UsbfsSilverLink>> ports; // in the order above
};

struct SilverLinkUsbfs : ::testing::Test {
    void SetUp() override {
        TheBus();
        if (!testsupport::InUsbTestbed()) GTEST_SKIP() << "run under umockdev-wrapper";
    }

    static Bus &TheBus() {
        static Bus bus;
        return bus;
    }

    std::string error, fix;
};

TEST_F(SilverLinkUsbfs, ListsThePluggedOnesByBusAndPort) {
    EXPECT_EQ(cables::FindSilverLinks(),
              (std::vector<std::string>{"SilverLink (USB 1-3.2)", "SilverLink (USB 1-4)",
                                        "SilverLink (USB 1-5)"}));
}

TEST_F(SilverLinkUsbfs, TalksThroughTheEndpointsItsDescriptorNames) {
    FakeSilverLink &fake = TheBus().nonstandard;
    fake.memory().Store({0x12, "PRG", {0x02, 0x00, 0xAA, 0x55}});
    fake.calls.clear();
    std::unique_ptr<cables::ByteTransport> link =
        testsupport::Opened(cables::OpenSilverLink(2), error, fix);
    ASSERT_TRUE(link) << error;
    EXPECT_EQ(link->Describe(), "SilverLink (USB 1-4)");
    EXPECT_EQ(fake.calls, (Calls{"claim 0", "clear 0x83", "clear 0x04"}));

    const Bytes request = testsupport::PcPacket(0xA2, {0x00, 0x00, 0x15, 0x00, 0x00});
    ASSERT_TRUE(link->Write(request.data(), request.size()));
    ASSERT_TRUE(link->Flush());
    Bytes answer = testsupport::ReadAnswer(*link);
    ASSERT_EQ(answer.size(), 4u + 9u) << "its ACK, then the free memory";
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 6),
              (Bytes{0x86, 0x56, 0x05, 0x00, 0x86, 0x15}));
    EXPECT_EQ(fake.Received(), request);
    EXPECT_EQ(fake.calls[3], "out 0x04 " + std::to_string(request.size()));
    EXPECT_EQ(fake.calls[4], "in 0x83 32");
}

TEST_F(SilverLinkUsbfs, AStallIsClearedThroughUsbfs) {
    FakeSilverLink &fake = TheBus().onHub;
    std::unique_ptr<cables::ByteTransport> link =
        testsupport::Opened(cables::OpenSilverLink(1), error, fix);
    ASSERT_TRUE(link) << error;
    fake.calls.clear();
    fake.failures["out"] = LIBUSB_ERROR_PIPE;
    const uint8_t byte = 0x06;
    ASSERT_TRUE(link->Write(&byte, 1));
    EXPECT_TRUE(link->Flush());
    EXPECT_EQ(fake.calls, (Calls{"out 0x02 1", "clear 0x81", "clear 0x02"}));
    fake.failures.clear();
}

TEST_F(SilverLinkUsbfs, ACableUnpluggedWhileOpenRefusesWhatFollows) {
    Bus &bus = TheBus();
    std::unique_ptr<cables::ByteTransport> link =
        testsupport::Opened(cables::OpenSilverLink(3), error, fix);
    ASSERT_TRUE(link) << error;
    bus.ports[2]->Unplug();
    const uint8_t byte = 0x06;
    link->Write(&byte, 1);
    EXPECT_FALSE(link->Flush());
    EXPECT_FALSE(link->Write(&byte, 1));
}

} // namespace
