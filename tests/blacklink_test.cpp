// The BlackLink against a fake tty whose modem lines lead to the virtual TI-86.
#include "hosts/blacklink.h"
#include "parallel/calc.h"
#include "shell/state.h"
#include "support/link_rig.h"
#include "support/temp_dir.h"
#include "ti86/virtual_ti86.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sys/ioctl.h>

using testsupport::LinkRig;

namespace {

// A tty's modem lines with a printer-port peer on the far end of the cable: DTR and RTS are its
// data bits 0 and 1, its status bits 5 and 4 come back on DSR and CTS. Without a peer the inputs
// are the test's. Calls are logged ("MSET 0x2006") unless quiet; any can be made to fail.
class FakeModem : public hosts::ModemSystem {
  public:
    // What a test finds before the first write: DTR 0x2, ST 0x8 and CD 0x40, with RTS low. One
    // line up and the other down lets a test tell lines put back as found from lines merely
    // released or dropped.
    static constexpr int FoundLines = TIOCM_DTR | TIOCM_ST | TIOCM_CD;

    // The peer is borrowed, so it has to outlive the fake.
    explicit FakeModem(pc::ParallelPort *peer = nullptr) : peer_(peer) {}

    int Open(const std::string &path) override {
        Log("open " + path);
        if (Fail("open")) return -1;
        // Counted only after the open has succeeded, so openFds returns to zero when each
        // successful open has been matched by a Close.
        openFds++;
        return 3;
    }
    int Close(int) override {
        Log("close");
        openFds--;
        return 0;
    }
    uint64_t Micros() override { return clock.Micros(); }

    // Each known request is logged first and then failed if failures names it, so a failing call
    // still shows in calls. By then a TIOCMGET has filled arg and a TIOCMSET has moved the lines.
    int Ioctl(int, unsigned long request, int *arg) override {
        switch (request) {
        case TIOCEXCL:
            return Logged("EXCL");
        case TIOCNXCL:
            return Logged("NXCL");
        case TIOCMGET:
            *arg = lines_ | Inputs();
            return Logged("MGET");
        case TIOCMSET:
            // Inputs belong to the far end of the cable, so a write must not latch them: a DSR
            // written back would otherwise stay high in later reads. The CD in FoundLines goes
            // with the first write for the same reason.
            lines_ = *arg & ~(TIOCM_DSR | TIOCM_CTS | TIOCM_CD);
            // The clock moves inside the call, so a driver that reads Micros before and after a
            // TIOCMSET measures changeMicros without any real waiting.
            clock.Advance(changeMicros);
            if (peer_)
                peer_->WriteData(
                    uint8_t((lines_ & TIOCM_DTR ? 1 : 0) | (lines_ & TIOCM_RTS ? 2 : 0)));
            // Logs the word as asked for, not as masked, so input bits written back by the driver
            // would show up in the expected calls.
            return Logged("MSET " + Hex(*arg));
        }
        errno = EINVAL;
        return -1;
    }

    int Outputs() const { return lines_ & (TIOCM_DTR | TIOCM_RTS); }

    std::map<std::string, int> failures; // call name to errno
    std::vector<std::string> calls;
    bool quiet = false;
    int openFds = 0;
    int inputs = TIOCM_DSR | TIOCM_CTS; // without a peer
    uint64_t changeMicros = 20;         // what one TIOCMSET takes
    pc::VirtualClock clock;

  private:
    static std::string Hex(int value) {
        // Eight hex digits, the 0x and the terminator need 11 characters, so any 32-bit value
        // fits.
        char text[12];
        std::snprintf(text, sizeof text, "0x%x", value);
        return text;
    }
    int Inputs() {
        if (!peer_) return inputs;
        uint8_t status = peer_->ReadStatus();
        // A peer status of 0x20 gives DSR without CTS, and 0x30 gives both. CD is up whenever
        // there is a peer, whatever its status.
        return (status & 0x20 ? TIOCM_DSR : 0) | (status & 0x10 ? TIOCM_CTS : 0) | TIOCM_CD;
    }
    void Log(const std::string &call) {
        if (!quiet) calls.push_back(call);
    }
    bool Fail(const std::string &name) {
        auto failure = failures.find(name);
        if (failure == failures.end()) return false;
        errno = failure->second;
        return true;
    }
    int Logged(const std::string &call) {
        Log(call);
        // Only the word before the first space is looked up, so a failure set for "MSET" matches
        // "MSET 0xe" and every other value. A name without a space is looked up whole.
        return Fail(call.substr(0, call.find(' '))) ? -1 : 0;
    }

    pc::ParallelPort *peer_;
    int lines_ = FoundLines;
};

using Calls = std::vector<std::string>;

TEST(BlackLink, OpensExclusivelyWithBothLinesReleasedAndPutsTheTtyBack) {
    FakeModem fake;
    std::string error;
    auto port = hosts::OpenBlackLink(fake, "/dev/ttyS0", error);
    ASSERT_TRUE(port) << error;
    EXPECT_EQ(error, "");
    // The fake reports 0x4a with DSR 0x100 and CTS 0x20 on top. Of that only the outputs are
    // written back: 0x2 and 0x4 raised, 0x8 kept, making 0xe.
    const std::string released = "MSET 0xe"; // DTR, RTS and the ST it found
    EXPECT_EQ(fake.calls,
              (Calls{"open /dev/ttyS0", "EXCL", "MGET", released, released, released, released}));
    EXPECT_EQ(port->ReadStatus(), 0x30) << "idle";
    fake.calls.clear();
    // Destroying the port is what restores the tty. RTS was low when found, so 0xe goes back to
    // 0xa, and exclusive use is given up while the descriptor is still open.
    port.reset();
    EXPECT_EQ(fake.calls, (Calls{"MSET 0xa", "NXCL", "close"})) << "the lines as found";
}

TEST(BlackLink, DataBitsDriveDtrAndRtsAndStatusReadsDsrAndCts) {
    FakeModem fake;
    std::string error;
    auto port = hosts::OpenBlackLink(fake, "/dev/ttyS0", error);
    ASSERT_TRUE(port);
    struct Case {
        uint8_t data;
        int outputs;
    };
    // Data bits 2 to 7 have no line to drive, so 0xFC leaves both low just as 0 does.
    for (Case c : {Case{0, 0}, Case{1, TIOCM_DTR}, Case{2, TIOCM_RTS},
                   Case{3, TIOCM_DTR | TIOCM_RTS}, Case{0xFC, 0}}) {
        port->WriteData(c.data);
        EXPECT_EQ(fake.Outputs(), c.outputs) << int(c.data);
    }
    struct Input {
        int lines;
        uint8_t status;
    };
    // RI and CD are up in the last case to show that they add nothing to the status, which stays
    // 0x30.
    for (Input c : {Input{0, 0}, Input{TIOCM_DSR, 0x20}, Input{TIOCM_CTS, 0x10},
                    Input{TIOCM_DSR | TIOCM_CTS | TIOCM_RI | TIOCM_CD, 0x30}}) {
        fake.inputs = c.lines;
        EXPECT_EQ(port->ReadStatus(), c.status) << c.lines;
    }
    // Set only now because opening needs a TIOCMGET that works.
    fake.failures["MGET"] = EIO;
    EXPECT_EQ(port->ReadStatus(), 0x30) << "a tty that is gone reads as a cable with nothing on it";
}

TEST(BlackLink, UnusableTtySaysWhyAndHowToFixIt) {
    struct Case {
        const char *call;
        int error;
        std::string reason;
    };
    const Case cases[] = {
        {"open", EACCES, "permission denied; join the dialout group (sudo usermod -aG dialout"},
        {"open", ENOENT, "no such device"},
        {"open", ENXIO, "the device is gone"},
        {"open", ENODEV, "the device is gone"},
        {"EXCL", EBUSY, "busy, held by another program"},
        {"MGET", ENOTTY, "not a serial port with modem lines"},
        {"MGET", EIO, "the device is gone"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.error));
        FakeModem fake;
        fake.failures[c.call] = c.error;
        std::string error;
        EXPECT_FALSE(hosts::OpenBlackLink(fake, "/dev/ttyUSB0", error));
        // Only the beginning is compared, since the message may go on to say what to do about it.
        EXPECT_TRUE(error.starts_with(c.reason)) << error;
        EXPECT_EQ(fake.openFds, 0) << "every descriptor opened is closed";
    }
}

TEST(BlackLink, SlowLineChangesAreNoted) {
    for (uint64_t micros : {20u, 2000u, 9000u}) {
        SCOPED_TRACE(micros);
        FakeModem fake;
        fake.changeMicros = micros;
        std::string note;
        // The string that gives the reason when opening fails carries a note when it succeeds, so
        // the port, not an empty string, tells whether it opened.
        auto port = hosts::OpenBlackLink(fake, "/dev/ttyUSB0", note);
        ASSERT_TRUE(port) << "a slow cable is still the user's to try";
        if (micros <= hosts::BlackLink::SlowChangeMicros)
            EXPECT_EQ(note, "");
        else
            EXPECT_EQ(note, "its line changes take 9 ms, too slow for the link (most USB-serial "
                            "adapters are); a real serial port works");
    }
}

// The program's line driver and packets on LPT1, a BlackLink to the virtual TI-86 behind it.
struct ProgramOnBlackLink : ::testing::Test {
    // Puts the BlackLink where the program looks for LPT1. Out is the port's data register and In
    // the status register one above it, so the program's packet routines reach the calculator
    // through the fake's modem lines.
    ProgramOnBlackLink() {
        calc.Put(Str);
        std::string error;
        auto port = hosts::OpenBlackLink(fake, "/dev/ttyS0", error);
        EXPECT_TRUE(port) << error;
        rig.machine.ports.Attach(1, LinkRig::Lpt1, std::move(port), "BlackLink /dev/ttyS0");
        Out = LinkRig::Lpt1;
        In = LinkRig::Lpt1 + 1;
        // Set after opening, so the many line changes of the exchanges don't pile up in calls.
        fake.quiet = true;
    }

    // The listing's names, the free memory checked on the way.
    std::vector<std::string> List() {
        DPacket(REQ, 5);
        SendVarHeader(0, 0x15, 0, "", 0);
        EXPECT_EQ(PacketType(), ACK);
        EXPECT_EQ(PacketType(), DATA);
        uint32_t b0 = FromCalc(), b1 = FromCalc(), b2 = FromCalc();
        // The two checksum bytes have to be taken off the line before the ACK, or the next
        // PacketType would read them as the start of a header.
        WasteBytes(2);
        EPacket(ACK);
        // The high byte comes first, then the low one, then the middle one: 01 34 12 would be
        // 0x011234.
        EXPECT_EQ(b0 << 16 | b2 << 8 | b1, calc.FreeMemory());
        std::vector<std::string> names;
        // The first packet that is not a VAR ends the loop with its header already read, so its
        // type is then checked in GenPack and not by another PacketType.
        while (PacketType() == VAR) {
            uint16_t size;
            uint8_t type, nlength;
            // Room for a name of eight characters and its terminator.
            char name[9];
            GetPVarHeader(size, type, nlength, name);
            WasteBytes(2);
            EPacket(ACK);
            names.push_back(name);
        }
        EXPECT_EQ(GenPack[1], EOT);
        EPacket(ACK);
        return names;
    }

    void Send(const ti86::Variable &variable) {
        DPacket(RTS, uint16_t(4 + variable.name.size()));
        SendVarHeader(uint16_t(variable.data.size()), variable.type, uint8_t(variable.name.size()),
                      variable.name.c_str(), 0);
        EXPECT_EQ(PacketType(), ACK);
        EXPECT_EQ(PacketType(), CTS);
        EPacket(ACK);
        DPacket(DATA, uint16_t(variable.data.size()));
        uint16_t sum = 0;
        for (uint8_t byte : variable.data) {
            ToCalc(int8_t(byte));
            // The checksum is the sum of the data bytes, kept to 16 bits: 02 00 AA 55 gives
            // 0x0101.
            sum = uint16_t(sum + byte);
        }
        SendInt(sum);
        EXPECT_EQ(PacketType(), ACK);
        EPacket(EOT);
    }

    std::vector<uint8_t> Get(const ti86::Variable &variable) {
        DPacket(REQ, uint16_t(4 + variable.name.size()));
        SendVarHeader(uint16_t(variable.data.size()), variable.type, uint8_t(variable.name.size()),
                      variable.name.c_str(), 0);
        EXPECT_EQ(PacketType(), ACK);
        EXPECT_EQ(PacketType(), VAR);
        // GenData is the body length from the header just read; the 2 more are its checksum. The
        // header's contents are skipped, as only the data is returned.
        WasteBytes(int16_t(GenData + 2));
        EPacket(ACK);
        // The ACK answers the VAR packet and the CTS then asks for the data, which is why another
        // ACK comes before the DATA.
        EPacket(CTS);
        EXPECT_EQ(PacketType(), ACK);
        EXPECT_EQ(PacketType(), DATA);
        std::vector<uint8_t> data;
        // GenData now holds the DATA packet's length, so the calculator's own count decides how
        // much is read, not the size in the request.
        for (uint16_t i = 0; i < GenData; i++)
            data.push_back(FromCalc());
        WasteBytes(2);
        EPacket(ACK);
        return data;
    }

    const ti86::Variable Str{0x0C, "STR", {0x04, 0x00, 'T', 'E', 'S', 'T'}};
    testsupport::TempDir dir;
    pc::VirtualClock peerClock;
    ti86::VirtualTi86 calc{peerClock, (dir.Path() / "ti86").string()};
    // Declared after calc, which it points to, so it is destroyed first.
    FakeModem fake{&calc};
    LinkRig rig; // last, so the port it owns goes before the fake tty
};

TEST_F(ProgramOnBlackLink, ListsGetsAndSends) {
    std::vector<std::string> expected;
    // Whatever else the calculator holds besides STR is expected too, in the calculator's own
    // order.
    for (const ti86::Variable &variable : calc.Variables())
        expected.push_back(variable.name);
    EXPECT_EQ(List(), expected);
    EXPECT_EQ(Get(Str), Str.data);

    const ti86::Variable sent{0x12, "PRG", {0x02, 0x00, 0xAA, 0x55}};
    Send(sent);
    ASSERT_NE(calc.Find("PRG"), nullptr);
    EXPECT_EQ(calc.Find("PRG")->data, sent.data);
    // Fetching the variable back checks both directions over the same cable, one exchange straight
    // after another.
    EXPECT_EQ(Get(sent), sent.data);
    // Checked last, so it speaks for the end of the whole run of exchanges.
    EXPECT_EQ(TimedOut, 0);
}

TEST_F(ProgramOnBlackLink, AbsentCalculatorTimesOut) {
    // With no calculator answering, sending a single packet is enough to raise TimedOut; no reply
    // has to be awaited first.
    calc.SetFaults({.absent = true});
    EPacket(SCR);
    EXPECT_EQ(TimedOut, 1);
}

} // namespace
