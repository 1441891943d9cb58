// The packets on the wire, byte for byte, and the readers of received headers.
#include "parallel/calc.h"
#include "state/state.h"
#include "tests/support/link_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using testsupport::BitPeer;
using testsupport::LinkRig;

namespace {

using Bytes = std::vector<uint8_t>;

// Puts a bit-level peer on the first printer port and points the program's Out and In at that
// port's data and status registers. The rig must be declared before the cable, because members are
// built in that order and the cable is a reference taken from the rig. Each case builds its own
// Wire, so no bytes are left over from the one before.
struct Wire {
    Wire() {
        Out = LinkRig::Lpt1;
        In = LinkRig::Lpt1 + 1;
    }
    LinkRig rig;
    BitPeer &cable = rig.Wire(1, LinkRig::Lpt1);
};

struct SendCase {
    const char *name;
    std::function<void()> send;
    Bytes wire;
};

TEST(Packets, SentBytes) {
    const char abc[] = "ABC", long_name[] = "ABCDEFGHIJ";
    // Words go out low byte first. The sum covers the bytes of the header before it: 02 + 01 + 12
    // + 03 + 41 + 42 + 43 is DE, and five padding spaces add A0 to make 17E, sent as 7E 01. A name
    // of 10 keeps 0A as its length byte but only eight letters follow. Three FF bytes sum to 2FD,
    // so the carry must reach the high byte.
    const SendCase cases[] = {
        {"header only", [] { EPacket(int8_t(ACK)); }, {0x06, 0x56, 0x00, 0x00}},
        {"data header", [] { DPacket(int8_t(REQ), 5); }, {0x06, 0xA2, 0x05, 0x00}},
        {"long data header", [] { DPacket(int8_t(DATA), 0x0403); }, {0x06, 0x15, 0x03, 0x04}},
        {"directory request",
         [] { SendVarHeader(0, 0x15, 0, "", 0); },
         {0x00, 0x00, 0x15, 0x00, 0x00, 0x15, 0x00}},
        {"variable header",
         [&] { SendVarHeader(0x0102, 0x12, 3, abc, 0); },
         {0x02, 0x01, 0x12, 0x03, 0x41, 0x42, 0x43, 0xDE, 0x00}},
        {"padded",
         [&] { SendVarHeader(0x0102, 0x12, 3, abc, 1); },
         {0x02, 0x01, 0x12, 0x03, 0x41, 0x42, 0x43, 0x20, 0x20, 0x20, 0x20, 0x20, 0x7E, 0x01}},
        {"name above 8",
         [&] { SendVarHeader(0, 0x12, 10, long_name, 0); },
         {0x00, 0x00, 0x12, 0x0A, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x40, 0x02}},
        {"checksum wraps",
         [] { SendVarHeader(0xFFFF, 0xFF, 0, "", 0); },
         {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFD, 0x02}},
        {"int", [] { SendInt(0x1234); }, {0x34, 0x12}},
        {"head", [] { Head(1, 2, -1, 4); }, {0x01, 0x02, 0xFF, 0x04}},
    };
    for (const SendCase &c : cases) {
        SCOPED_TRACE(c.name);
        Wire wire;
        c.send();
        // Compares the whole stream, so a byte too many fails as well as a wrong one.
        EXPECT_EQ(wire.cable.Received(), c.wire);
        EXPECT_EQ(TimedOut, 0);
    }
}

TEST(Packets, HeaderReceived) {
    Wire wire;
    wire.cable.Queue({0x86, 0x56, 0x34, 0x12});
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(Bytes(GenPack, GenPack + 4), (Bytes{0x86, 0x56, 0x34, 0x12}));
    // The last two header bytes, 34 12, form the word low byte first.
    EXPECT_EQ(GenData, 0x1234);
}

TEST(Packets, HeaderAfterATimeOutIsAllZero) {
    Wire wire;
    // Set after the Wire is built and before the read: once a time-out is noted, the port isn't
    // touched at all, and the header buffer is zeroed so that nobody acts on an old packet.
    TimedOut = 1;
    wire.cable.Queue({0x86, 0x56, 0x0C, 0x00});
    EXPECT_EQ(PacketType(), 0);
    EXPECT_EQ(Bytes(GenPack, GenPack + 4), Bytes(4, 0));
    EXPECT_EQ(GenData, 0);
    EXPECT_EQ(wire.cable.TotalAccesses(), 0u);
}

// nlength is the length byte just as it came, even above 8; only the string in the buffer is
// limited.
struct ReadCase {
    const char *name;
    Bytes wire;
    uint16_t size;
    uint8_t type, nlength;
    std::string name8; // what the buffer holds as a string
};

// The name field is always 8 bytes; the terminator goes at the name length, at most at 8, and
// nothing is written past the 9-byte buffer.
TEST(Packets, DirectoryEntryHeader) {
    const ReadCase cases[] = {
        {"short name",
         {0x34, 0x12, 0x12, 3, 'A', 'B', 'C', ' ', ' ', ' ', ' ', ' '},
         0x1234,
         0x12,
         3,
         "ABC"},
        {"full name",
         {0x00, 0x00, 0x00, 8, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'},
         0,
         0,
         8,
         "ABCDEFGH"},
        {"empty name", {0x05, 0x00, 0x06, 0, 'X', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 5, 6, 0, ""},
        {"name above 8",
         {0x01, 0x00, 0x0C, 200, 'L', 'O', 'N', 'G', 'N', 'A', 'M', 'E'},
         1,
         0x0C,
         200,
         "LONGNAME"},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        Wire wire;
        Bytes queued = c.wire;
        // One marker byte follows the 12 of the entry: two for the size, one each for type and
        // length, eight for the name. Reading it next proves that neither more nor fewer were
        // taken.
        queued.push_back(0x99);
        wire.cable.Queue(queued);
        char buffer[12];
        // The filler makes untouched bytes visible; those from index 9 on must still be there
        // afterwards, even with a length byte of 200.
        std::memset(buffer, '#', sizeof buffer);
        uint16_t size = 0;
        uint8_t type = 0, nlength = 0;
        GetPVarHeader(size, type, nlength, buffer);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(nlength, c.nlength);
        EXPECT_STREQ(buffer, c.name8.c_str());
        EXPECT_EQ(std::string(buffer + 9, 3), "###");
        EXPECT_EQ(FromCalc(), 0x99) << "exactly 12 bytes are read";
    }
}

TEST(Packets, VariableHeaderOfItsOwnLength) {
    Wire wire;
    // Unlike in a directory entry, the name takes only as many bytes as its length says, so the
    // marker comes right after the third letter.
    wire.cable.Queue({0x02, 0x01, 0x12, 3, 'A', 'B', 'C', 0x99});
    char buffer[9];
    std::memset(buffer, '#', sizeof buffer);
    uint16_t size = 0;
    uint8_t type = 0, nlength = 0;
    GetVarHeader(size, type, nlength, buffer);
    EXPECT_EQ(size, 0x0102);
    EXPECT_EQ(type, 0x12);
    EXPECT_EQ(nlength, 3);
    // The string is built with an explicit length because the function writes no terminator; a
    // caller has to add its own.
    EXPECT_EQ(std::string(buffer, 9), "ABC######") << "no terminator";
    EXPECT_EQ(FromCalc(), 0x99);
}

TEST(Packets, VariableHeaderWithANameAboveEightKeepsEight) {
    Wire wire;
    Bytes queued{0x00, 0x00, 0x12, 12};
    for (char ch : std::string("ABCDEFGHIJKL"))
        queued.push_back(uint8_t(ch));
    queued.push_back(0x99);
    wire.cable.Queue(queued);
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    uint16_t size;
    uint8_t type, nlength;
    GetVarHeader(size, type, nlength, buffer);
    EXPECT_EQ(std::string(buffer, 12), "ABCDEFGH####");
    EXPECT_EQ(FromCalc(), 0x99) << "the whole name is read off the wire";
}

TEST(Packets, WasteBytesReadsOnlyWhatItIsAsked) {
    for (int16_t count : {-1, 0, 2}) {
        SCOPED_TRACE(count);
        Wire wire;
        wire.cable.Queue({0x01, 0x02, 0x03});
        WasteBytes(count);
        // Counts of -1 and 0 read nothing, so the first byte is still next; a count of 2 skips 01
        // and 02 and leaves 03.
        EXPECT_EQ(FromCalc(), count > 0 ? 0x03 : 0x01);
    }
}

} // namespace
