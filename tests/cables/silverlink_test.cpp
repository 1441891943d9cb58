// The SilverLink's transport against fake USB devices with the calculator's byte engine behind
// them.
#include "cables/silverlink.h"
#include "tests/support/fake_silverlink.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wire_pc.h"

#include <gtest/gtest.h>

#include <libusb.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using testsupport::Bytes;
using testsupport::FakeSilverLink;
using testsupport::FakeUsb;
using testsupport::PcPacket;

namespace {

using Calls = std::vector<std::string>;

// The constructor plugs one fake in at port 1-4 before each test, so cable number 1 is that fake
// unless a test changes usb.devices, which holds plain pointers to devices it does not own.
struct SilverLinkTest : ::testing::Test {
    SilverLinkTest() { usb.devices["1-4"] = &fake; }

    // Opens cable number which, counted from 1, then forgets the calls that opening made, so what
    // a test expects of fake.calls starts with its own first transfer. When opening fails it
    // returns null, with the reason in error and the remedy in fix.
    std::unique_ptr<cables::ByteTransport> Open(int which = 1) {
        std::unique_ptr<cables::ByteTransport> link =
            testsupport::Opened(cables::OpenSilverLink(usb, which), error, fix);
        fake.calls.clear();
        return link;
    }

    testsupport::TempDir dir;
    pc::VirtualClock clock;
    // Declared after dir and clock because its initializer uses both, and members are built in the
    // order of declaration.
    FakeSilverLink fake{clock, dir.Path() / "ti86"};
    FakeUsb usb;
    std::string error, fix;
};

TEST_F(SilverLinkTest, OpensConfiguredClaimedAndResetAndIsNamedByItsPort) {
    // Opened directly, since Open() would clear the very calls this test compares.
    std::unique_ptr<cables::ByteTransport> link =
        testsupport::Opened(cables::OpenSilverLink(usb, 1), error, fix);
    ASSERT_TRUE(link) << error;
    EXPECT_EQ(error, "");
    // The order matters: the configuration is chosen before the interface is claimed, and the
    // halts are cleared only on a claimed interface, so that no stall left from earlier use meets
    // the first transfer.
    EXPECT_EQ(fake.calls, (Calls{"config 1", "claim 0", "clear 0x81", "clear 0x02"}));
    EXPECT_EQ(link->Describe(), "SilverLink (USB 1-4)");
    link.reset();
    EXPECT_EQ(fake.calls.back(), "close");
}

TEST_F(SilverLinkTest, ListsThePluggedOnesAndOpensTheOneAsked) {
    // Declared before link, so the link closes before the device it talks to is destroyed.
    FakeSilverLink second{clock, dir.Path() / "second"};
    usb.devices["3-1.2"] = &second;
    // A cable's place in this list is the number used to open it: 2 picks USB 3-1.2.
    EXPECT_EQ(cables::FindSilverLinks(usb),
              (std::vector<std::string>{"SilverLink (USB 1-4)", "SilverLink (USB 3-1.2)"}));
    std::unique_ptr<cables::ByteTransport> link = Open(2);
    ASSERT_TRUE(link) << error;
    EXPECT_EQ(link->Describe(), "SilverLink (USB 3-1.2)");
    EXPECT_TRUE(fake.calls.empty()) << "the first is left alone";
}

TEST_F(SilverLinkTest, EndpointsComeFromTheDescriptor) {
    struct Case {
        std::vector<cables::UsbEndpoint> endpoints;
        std::string in, out; // "" when it cannot be used
    };
    // Bit 7 of an address marks the in direction, and an attribute of 2 is bulk, 3 interrupt. Row
    // two swaps order and numbers, giving 0x83 and 0x04; row three must pass over the interrupt
    // endpoint 0x81 and take 0x82.
    const Case cases[] = {
        {{{0x81, 0x02, 32}, {0x02, 0x02, 32}}, "0x81", "0x02"},
        {{{0x04, 0x02, 32}, {0x83, 0x02, 32}}, "0x83", "0x04"},
        {{{0x81, 0x03, 8}, {0x82, 0x02, 32}, {0x01, 0x02, 32}}, "0x82", "0x01"}, // interrupt
        {{{0x81, 0x02, 32}, {0x02, 0x03, 32}}, "", ""},
        {{{0x02, 0x02, 32}}, "", ""},
        {{}, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in + " " + c.out);
        FakeSilverLink device{clock, dir.Path() / "endpoints"};
        FakeUsb bus;
        bus.devices["1-4"] = &device;
        device.endpoints = c.endpoints;
        std::unique_ptr<cables::ByteTransport> link =
            testsupport::Opened(cables::OpenSilverLink(bus, 1), error, fix);
        // One message covers an endpoint of the wrong kind, a missing direction and an interface
        // with no endpoints.
        if (c.in.empty()) {
            EXPECT_FALSE(link);
            EXPECT_EQ(error, "not a SilverLink: its interface lacks a bulk endpoint each way");
            continue;
        }
        ASSERT_TRUE(link) << error;
        device.calls.clear();
        const uint8_t byte = 0x06;
        link->Write(&byte, 1);
        // The single byte only waits in the queue until this flush, which makes the "out" call;
        // the read then makes the "in" call. Only the addresses and sizes are of interest, so the
        // results are not looked at.
        link->Flush();
        uint8_t ignored;
        link->Read(&ignored, 1);
        EXPECT_EQ(device.calls, (Calls{"out " + c.out + " 1", "in " + c.in + " 32"}));
    }
}

TEST_F(SilverLinkTest, EveryReadAsksAWholePacketAndKeepsTheRest) {
    std::unique_ptr<cables::ByteTransport> link = Open();
    ASSERT_TRUE(link) << error;
    // Forty bytes are one packet of 32 and 8 more, and their rising values would show a lost or
    // reordered byte.
    Bytes sent(40);
    std::iota(sent.begin(), sent.end(), uint8_t(1));
    fake.Queue(sent);
    Bytes got;
    uint8_t byte;
    // The first read fetches 32 bytes and the next 31 are served from what was kept; the 33rd asks
    // the device again and gets the last 8.
    for (int i = 0; i < 40; i++) {
        ASSERT_EQ(link->Read(&byte, 1), 1u) << i;
        got.push_back(byte);
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(fake.calls, (Calls{"in 0x81 32", "in 0x81 32"})) << "32 bytes, then the last 8";
    EXPECT_EQ(link->Read(&byte, 1), 0u) << "nothing more has come";
}

TEST_F(SilverLinkTest, WritesAreBatchedUntilFlushedOrAPacketIsFull) {
    std::unique_ptr<cables::ByteTransport> link = Open();
    ASSERT_TRUE(link) << error;
    Bytes bytes(70, 0x5A);
    ASSERT_TRUE(link->Write(bytes.data(), 5));
    EXPECT_TRUE(fake.calls.empty()) << "a few bytes wait for more";
    ASSERT_TRUE(link->Flush());
    EXPECT_EQ(fake.calls, (Calls{"out 0x02 5"}));
    fake.calls.clear();
    // Of 70 bytes, 2 x 32 leave within Write and the other 6 stay for the flush.
    ASSERT_TRUE(link->Write(bytes.data(), 70));
    EXPECT_EQ(fake.calls, (Calls{"out 0x02 32", "out 0x02 32"})) << "whole packets go at once";
    ASSERT_TRUE(link->Flush());
    EXPECT_EQ(fake.calls.back(), "out 0x02 6");
    EXPECT_EQ(fake.Received().size(), 75u);
    fake.calls.clear();
    EXPECT_TRUE(link->Flush());
    EXPECT_TRUE(fake.calls.empty()) << "nothing queued, nothing sent";
}

TEST_F(SilverLinkTest, AStallIsClearedAndTheBytesGoAgain) {
    std::unique_ptr<cables::ByteTransport> link = Open();
    ASSERT_TRUE(link) << error;
    const Bytes bytes{1, 2, 3};
    // Each out transfer now fails until failures is cleared.
    fake.failures["out"] = LIBUSB_ERROR_PIPE;
    ASSERT_TRUE(link->Write(bytes.data(), bytes.size()));
    EXPECT_TRUE(link->Flush()) << "a stall is not the end of the cable";
    // One attempt, then both endpoints are cleared, with no retry inside the same flush. The three
    // bytes stay queued, and the next Flush delivers them once.
    EXPECT_EQ(fake.calls, (Calls{"out 0x02 3", "clear 0x81", "clear 0x02"}));
    fake.failures.clear();
    ASSERT_TRUE(link->Flush());
    EXPECT_EQ(fake.Received(), bytes);
}

TEST_F(SilverLinkTest, ACableUnpluggedWhileOpenRefusesWhatFollows) {
    std::unique_ptr<cables::ByteTransport> link = Open();
    ASSERT_TRUE(link) << error;
    fake.failures["in"] = LIBUSB_ERROR_NO_DEVICE;
    uint8_t byte = 0;
    EXPECT_EQ(link->Read(&byte, 1), 0u);
    // The fake works again from here, so the refusals below come from the link remembering that
    // its device went away.
    fake.failures.clear();
    EXPECT_FALSE(link->Write(&byte, 1));
    EXPECT_FALSE(link->Flush());
}

TEST_F(SilverLinkTest, UnusableCableSaysWhy) {
    struct Case {
        std::string failing; // "open", or one of the fake's calls
        int result;
        std::string reason, fix;
    };
    // A device can vanish at any step of opening, and the user is told the same each time.
    const std::string gone = "the device is gone", plugIn = "plug the cable in";
    const Case cases[] = {
        {"open", LIBUSB_ERROR_ACCESS, "permission denied",
         "install the udev rule 60-tarvik-silverlink.rules (see the README), then plug the cable "
         "in again"},
        {"open", LIBUSB_ERROR_NO_DEVICE, gone, plugIn},
        {"config", LIBUSB_ERROR_NO_DEVICE, gone, plugIn},
        {"claim", LIBUSB_ERROR_BUSY, "busy, held by another program",
         "close the other program that has it open"},
        {"clear", LIBUSB_ERROR_NO_DEVICE, gone, plugIn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing);
        FakeSilverLink device{clock, dir.Path() / "unusable"};
        FakeUsb bus;
        bus.devices["1-4"] = &device;
        // A failed open happens on the bus, before there is a device to close. The later steps
        // fail with the device open, so for them "close" must be the last call.
        if (c.failing == "open")
            bus.openResult = c.result;
        else
            device.failures[c.failing] = c.result;
        EXPECT_FALSE(testsupport::Opened(cables::OpenSilverLink(bus, 1), error, fix));
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(fix, c.fix);
        if (c.failing != "open") {
            EXPECT_EQ(device.calls.back(), "close");
        }
    }
}

TEST_F(SilverLinkTest, AskingForMoreCablesThanArePluggedIn) {
    EXPECT_FALSE(Open(2));
    EXPECT_EQ(error, "only 1 SilverLink is plugged in");
    usb.devices.clear();
    EXPECT_FALSE(Open(1));
    EXPECT_EQ(error, "no SilverLink is plugged in");
}

// The link protocol's bytes both ways: the calculator behind the cable lists its memory.
TEST_F(SilverLinkTest, CarriesAConversationWithTheCalculator) {
    fake.memory().Store({0x12, "PRG", {0x02, 0x00, 0xAA, 0x55}});
    std::unique_ptr<cables::ByteTransport> link = Open();
    ASSERT_TRUE(link) << error;
    const Bytes request = PcPacket(0xA2, {0x00, 0x00, 0x15, 0x00, 0x00});
    ASSERT_TRUE(link->Write(request.data(), request.size()));
    ASSERT_TRUE(link->Flush());
    Bytes answer = testsupport::ReadAnswer(*link);
    const Bytes ack{0x86, 0x56, 0x05, 0x00}; // the length of the request it acknowledges
    // Four bytes of acknowledgement and nine of the packet after it; the assertion also keeps the
    // indexing below within the answer.
    ASSERT_GE(answer.size(), 13u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 4), ack);
    EXPECT_EQ(answer[4], 0x86);
    EXPECT_EQ(answer[5], 0x15) << "the free memory follows";
    EXPECT_EQ(fake.Received(), request);
}

} // namespace
