// The calculator's listing: the request, its order, the free memory, how many rows it keeps
// and a damaged, wrong or silent reply.
#include "parallel/calc.h"
#include "shell/main.h"
#include "shell/port.h"
#include "state/front_end.h"
#include "state/state.h"
#include "tests/support/cell_text.h"
#include "tests/support/link_rig.h"
#include "tests/support/scripted_peer.h"
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using testsupport::DataPacket;
using testsupport::Header;
using testsupport::ScriptedPeer;

namespace {

// Serves both as a variable the calculator sends and as a row read back from Remote, so arrival
// and result can be compared field by field.
struct Entry {
    uint8_t type;
    std::string name;
    uint16_t size = 0;
};

// The calculator's side of a directory listing: ACK and the free memory for the request, then
// one VAR for each ACK, then EOT.
struct Calculator {
    // High byte first, then the low and the middle one: 00 00 80 is 0x008000, or 32768 bytes free.
    std::vector<uint8_t> memory{0x00, 0x00, 0x80};
    std::vector<Entry> entries;
    uint8_t requestReply = ACK;
    uint8_t end = EOT;             // the packet that ends the listing
    std::optional<size_t> damaged; // the packet (0: the free memory) whose checksum is off
    // Counts entries sent, and goes one past entries.size() once the ending packet is out. A new
    // listing needs it back at 0, which the tests get by assigning a fresh Calculator.
    size_t sent = 0;

    // Flips one bit in the last checksum byte and leaves the data intact, so a damaged entry still
    // carries a readable name. An empty optional equals no index, so by default no packet is
    // changed.
    ScriptedPeer::Packet Damaged(ScriptedPeer::Packet packet, size_t index) const {
        if (damaged == index) packet.back() ^= 0x01;
        return packet;
    }

    ScriptedPeer::Packet Answer(const ScriptedPeer::Packet &packet) {
        if (packet[1] == REQ) {
            // The acknowledgement and the free memory go out as one reply, because the PC sends
            // nothing between them that could prompt the second packet.
            ScriptedPeer::Packet reply = Header(requestReply, 0x000C);
            ScriptedPeer::Packet data = Damaged(DataPacket(DATA, memory), 0);
            reply.insert(reply.end(), data.begin(), data.end());
            return reply;
        }
        // The ACK of the ending packet finds sent above entries.size() and gets no answer. With
        // two entries, the ACKs bring entry 1, entry 2, the end and then nothing.
        if (packet[1] != ACK || sent > entries.size()) return {};
        if (sent == entries.size()) {
            ++sent;
            return Header(end);
        }
        // sent goes up before Damaged sees it, so entries are numbered from 1 and index 0 stays
        // with the free memory.
        const Entry &entry = entries[sent++];
        // The size goes low byte first, then type and name length. The name field is always 8
        // bytes, filled up with spaces, so only the length byte tells where the name ends.
        std::vector<uint8_t> header{uint8_t(entry.size), uint8_t(entry.size >> 8), entry.type,
                                    uint8_t(entry.name.size())};
        for (size_t i = 0; i < 8; ++i)
            header.push_back(i < entry.name.size() ? uint8_t(entry.name[i]) : ' ');
        return Damaged(DataPacket(VAR, header), sent);
    }
};

// ReSearchRemote talks through the emulated port to the scripted peer, which asks calc for each
// answer. The results land in the globals Remote, NumRemote and FreeMem, which the tests then
// read.
class ListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetVars();
        // The callback looks at calc on each packet, so a test can replace or refill calc between
        // listings without attaching a new peer.
        auto peer = std::make_unique<ScriptedPeer>(
            [this](const ScriptedPeer::Packet &p) { return calc.Answer(p); });
        // Taken before the move, which hands the peer to the port and leaves the unique_ptr empty.
        // wire only observes.
        wire = peer.get();
        rig.machine.ports.Attach(1, testsupport::LinkRig::Lpt1, std::move(peer), "scripted");
        PortInit();
    }
    void TearDown() override { LoseVars(); }

    std::vector<Entry> Listing() const {
        std::vector<Entry> listing;
        for (int i = 0; i < NumRemote; ++i)
            listing.push_back({Remote[i].Type, Remote[i].Name, Remote[i].DataSize});
        return listing;
    }
    // Counts packets that match a bare ACK in all four bytes. The peer's record is not reset along
    // with calc, so the tests using this count run a single listing.
    size_t AcksSent() const {
        size_t acks = 0;
        for (const ScriptedPeer::Packet &packet : wire->Packets())
            acks += packet == ScriptedPeer::Packet{0x06, ACK, 0x00, 0x00};
        return acks;
    }

    testsupport::LinkRig rig;
    Calculator calc;
    ScriptedPeer *wire = nullptr;
};

// Each row of a case has its own size, which identifies it after sorting even where names are
// equal.
struct OrderCase {
    const char *what;
    std::vector<Entry> arrival, listing;
};

TEST_F(ListingTest, SortsByTypeThenNameWithoutCaseKeepingArrivalOrderOfTies) {
    // Some rows pin down one comparison rule. Folded to upper case, "a" is 0x41 and precedes "_"
    // at 0x5F; folded to lower case it would be 0x61 and follow. Type 0x80 read as signed would be
    // negative and come before 0x01.
    const OrderCase cases[] = {
        {"type before name",
         {{0x12, "B", 1}, {0x00, "x", 2}, {0x00, "A", 3}},
         {{0x00, "A", 3}, {0x00, "x", 2}, {0x12, "B", 1}}},
        {"case ignored",
         {{0x00, "ABD", 1}, {0x00, "abc", 2}},
         {{0x00, "abc", 2}, {0x00, "ABD", 1}}},
        {"ties keep arrival",
         {{0x00, "a", 1}, {0x00, "A", 2}, {0x00, "a", 3}},
         {{0x00, "a", 1}, {0x00, "A", 2}, {0x00, "a", 3}}},
        {"letters fold to upper case only",
         {{0x01, "_", 1}, {0x01, "a", 2}},
         {{0x01, "a", 2}, {0x01, "_", 1}}},
        {"prefix first, type unsigned",
         {{0x80, "Z", 1}, {0x01, "ABC", 2}, {0x01, "AB", 3}},
         {{0x01, "AB", 3}, {0x01, "ABC", 2}, {0x80, "Z", 1}}},
        {"eight characters",
         {{0x12, "PROGRAMS", 9}, {0x12, "PROGRAM1", 8}},
         {{0x12, "PROGRAM1", 8}, {0x12, "PROGRAMS", 9}}},
    };
    for (const OrderCase &c : cases) {
        calc = Calculator{};
        calc.entries = c.arrival;
        ReSearchRemote();
        std::vector<Entry> listing = Listing();
        // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ(listing.size(), c.listing.size()) << c.what;
        for (size_t i = 0; i < listing.size(); ++i) {
            EXPECT_EQ(listing[i].type, c.listing[i].type) << c.what << " #" << i;
            EXPECT_EQ(listing[i].name, c.listing[i].name) << c.what << " #" << i;
            EXPECT_EQ(listing[i].size, c.listing[i].size) << c.what << " #" << i;
            EXPECT_EQ(Remote[i].NameLength, c.listing[i].name.size()) << c.what << " #" << i;
        }
    }
}

TEST_F(ListingTest, RequestsTheDirectoryAndAcknowledgesEveryPacket) {
    calc.entries = {{0x12, "ONE"}, {0x00, "TWO"}};
    ReSearchRemote();
    ASSERT_FALSE(wire->Packets().empty());
    // Four header bytes with length 5, five data bytes, then their sum, 0x0015, low byte first.
    EXPECT_EQ(wire->Packets()[0], (ScriptedPeer::Packet{0x06, 0xA2, 0x05, 0x00, 0x00, 0x00, 0x15,
                                                        0x00, 0x00, 0x15, 0x00}));
    EXPECT_EQ(AcksSent(), 1u + 2u + 1u); // free memory, each VAR, the end
    // The request and four ACKs: nothing is sent twice.
    EXPECT_EQ(wire->Packets().size(), 5u);
    EXPECT_EQ(TimedOut, 0);
}

TEST_F(ListingTest, ShowsTheFreeMemory) {
    struct MemCase {
        std::vector<uint8_t> bytes;
        int32_t free;
        std::string shown; // from column 67 of row 7
    };
    // 01 34 92 gives 0x019234, or 102964. Shorter numbers are padded on the left to five columns,
    // while a six-digit one takes a sixth.
    const MemCase cases[] = {
        {{0x01, 0x34, 0x92}, 102964, "102964"},
        {{0x00, 0x00, 0x80}, 32768, "32768"},
        {{0x00, 0x07, 0x00}, 7, "    7"},
    };
    for (const MemCase &c : cases) {
        calc = Calculator{};
        calc.memory = c.bytes;
        ReSearchRemote();
        EXPECT_EQ(FreeMem, c.free);
        EXPECT_EQ(rig.Text(67, 7, int(c.shown.size())), c.shown);
        EXPECT_EQ(rig.Attr(67, 7) & 0x0F, 8);
    }
}

TEST_F(ListingTest, ANewListingReplacesTheOldAndClearsSelections) {
    calc.entries = {{0, "A"}, {0, "B"}, {0, "C"}};
    ReSearchRemote();
    // Row 0 is marked and gets reused by the shorter second listing, so its mark must be cleared
    // and not passed on to "D".
    Remote[0].Selected = Remote[2].Selected = 1;
    calc = Calculator{};
    calc.entries = {{0, "D"}, {0, "E"}};
    ReSearchRemote();
    ASSERT_EQ(NumRemote, 2);
    EXPECT_STREQ(Remote[0].Name, "D");
    EXPECT_EQ(Remote[0].Selected, 0);
    EXPECT_EQ(Remote[1].Selected, 0);
}

TEST_F(ListingTest, KeepsTheFirst200OfMoreButAcknowledgesThemAll) {
    // The padded numbers make arrival order equal sorted order, so the 200 kept are V000 to V199.
    for (int i = 0; i < 205; ++i) {
        char name[9];
        snprintf(name, sizeof name, "V%03d", i);
        calc.entries.push_back({0x00, name, uint16_t(i)});
    }
    ReSearchRemote();
    EXPECT_EQ(NumRemote, MaxRemote);
    // The calculator sends its next packet only on an ACK, so the five entries without a row must
    // be acknowledged too, or the end would never come.
    EXPECT_EQ(AcksSent(), 1u + 205u + 1u);
    EXPECT_STREQ(Remote[0].Name, "V000");
    EXPECT_STREQ(Remote[199].Name, "V199");
    EXPECT_EQ(Remote[199].DataSize, 199);
    EXPECT_EQ(RemoteHeld, 205);
    EXPECT_EQ(LastNotice, Cause::ListingFull);
    EXPECT_EQ(testsupport::NoticeText(rig.machine.screen), "200 shown: calc has more")
        << "the pane says it is not all";
}

// A front end that shows no pane gives the listing room for all, sorted as the pane's.
TEST_F(ListingTest, MoreRoomKeepsThemAll) {
    struct NoPane : FrontEnd {
        int16_t RemoteRoom() override { return 3000; }
    } front;
    // The variables are set up again with the new front end in place, so that its RemoteRoom
    // applies. TearDown's LoseVars then pairs with this second SetVars.
    LoseVars();
    UseFrontEnd(front);
    SetVars();
    // Arrival runs backwards and the first letter alternates in case, so neither arrival order nor
    // a case-sensitive sort would pass.
    for (int i = 2999; i >= 0; --i) {
        char name[9];
        snprintf(name, sizeof name, "%c%04d", i % 2 ? 'v' : 'V', i);
        calc.entries.push_back({uint8_t(i % 3), name, uint16_t(i)});
    }
    // Cleared first, so that the check for None below speaks of this listing alone.
    LastNotice = Cause::None;
    ReSearchRemote();
    ASSERT_EQ(NumRemote, 3000);
    EXPECT_EQ(AcksSent(), 1u + 3000u + 1u);
    EXPECT_EQ(LastNotice, Cause::None);
    for (int i = 0; i + 1 < NumRemote; i++) {
        const VarType &a = Remote[i], &b = Remote[i + 1];
        // Skips the first letter, which differs only in case, and compares the four digits.
        // Numbers are unique, so the order must be strict: type 0 starts V0000, v0003, V0006.
        ASSERT_TRUE(a.Type < b.Type || (a.Type == b.Type && strcmp(a.Name + 1, b.Name + 1) < 0))
            << a.Name << " before " << b.Name;
    }
}

// 1 ms and then TransDelay before the acknowledgement of the free memory and of each VAR;
// none before the last.
TEST_F(ListingTest, PausesBeforeEachAcknowledgement) {
    uint64_t took[2];
    const int16_t delays[2] = {0, 7};
    for (int i = 0; i < 2; ++i) {
        calc = Calculator{};
        calc.entries = {{0x12, "ONE"}, {0x00, "TWO"}};
        TransDelay = delays[i];
        uint64_t before = rig.clock.Micros();
        ReSearchRemote();
        took[i] = rig.clock.Micros() - before;
    }
    EXPECT_GE(took[0], 3 * 1000u);
    // Subtracting the two runs cancels the time on the wire and leaves three pauses of 7 ms, 21000
    // microseconds. A pause before the last ACK as well would make it 28000.
    EXPECT_EQ(took[1] - took[0], 3 * 7000u);
}

// A reply of the wrong kind only shows the notice that it came damaged: nothing is latched and
// the listing goes on.
TEST_F(ListingTest, AWrongReplyShowsTheNoticeAndTheListingGoesOn) {
    calc.requestReply = CTS;
    calc.entries = {{0x12, "ONE"}};
    ReSearchRemote();
    EXPECT_EQ(rig.host.tones, (std::vector<int>{500, 0}));
    ASSERT_EQ(NumRemote, 1);
    EXPECT_STREQ(Remote[0].Name, "ONE");
    // The free memory follows the wrong header in the same reply and is still read.
    EXPECT_EQ(FreeMem, 32768);
    EXPECT_EQ(TimedOut, 0);
    EXPECT_EQ(rig.Text(36, 6, 7), "damaged"); // it stays to be read
}

// A packet whose checksum does not match, or a listing that ends with another packet than EOT:
// the listing holds what came, and the notice says it may not be all.
TEST_F(ListingTest, ADamagedOrCutShortListingShowsTheNotice) {
    struct Case {
        const char *what;
        std::optional<size_t> damaged;
        uint8_t end;
        bool notice;
    } cases[] = {
        {"whole", std::nullopt, EOT, false},
        {"free memory damaged", 0, EOT, true},
        {"second entry damaged", 2, EOT, true},
        {"cut short", std::nullopt, 0x5A, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The rig outlives each case, so an earlier case's tones would otherwise count against the
        // next.
        rig.host.tones.clear();
        calc = Calculator{};
        calc.entries = {{0x12, "ONE"}, {0x12, "TWO"}};
        calc.damaged = c.damaged;
        calc.end = c.end;
        ReSearchRemote();
        EXPECT_EQ(rig.host.tones.empty(), !c.notice);
        ASSERT_EQ(NumRemote, 2);
        EXPECT_STREQ(Remote[1].Name, "TWO");
        EXPECT_EQ(TimedOut, 0);
    }
}

TEST_F(ListingTest, NoEntries) {
    ReSearchRemote();
    EXPECT_EQ(NumRemote, 0);
    // One for the free memory and one for the end.
    EXPECT_EQ(AcksSent(), 2u);
}

TEST_F(ListingTest, ASilentCalculatorGivesAnEmptyListingAndClearsTheLatch) {
    calc.entries = {{0, "A"}};
    // A first, answered listing leaves one row and 32768 bytes free, so the zeros below show that
    // the silent one cleared them.
    ReSearchRemote();
    rig.machine.ports.Attach(1, testsupport::LinkRig::Lpt1,
                             std::make_unique<ScriptedPeer>([](const ScriptedPeer::Packet &) {
                                 // An empty packet means no answer, so the PC's wait runs into its
                                 // time-out.
                                 return ScriptedPeer::Packet{};
                             }),
                             "silent");
    ReSearchRemote();
    EXPECT_EQ(NumRemote, 0);
    EXPECT_EQ(FreeMem, 0);
    EXPECT_EQ(rig.Text(67, 7, 5), "    0");
    EXPECT_EQ(TimedOut, 0);
    EXPECT_EQ(rig.Text(36, 6, 7), "TIMEOUT"); // the latch is cleared; the notice stays
}

} // namespace
