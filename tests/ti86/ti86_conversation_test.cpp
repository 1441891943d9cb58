// The virtual TI-86's answers, byte for byte, to a PC driving the cable itself.
#include "cables/virtual_ti86.h"
#include "tests/support/recorded_ti86.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wire_pc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using cables::VirtualTi86;
using testsupport::Bytes;
using testsupport::CalcAck;
using testsupport::CalcPacket;
using testsupport::PcPacket;
using testsupport::PcVarHeader;
using ti86::Variable;

namespace {

const Bytes NoDataAck = CalcAck(0);
const Bytes PcAck{0x06, 0x56, 0x00, 0x00};
const Bytes PcCts{0x06, 0x09, 0x00, 0x00};
const Bytes PcEot{0x06, 0x92, 0x00, 0x00};
// A real TI-86's CTS, and the EOT that ends its listing, carry 0C 00.
const Bytes CalcCts{0x86, 0x09, 0x0C, 0x00};
const Bytes ListingEnd{0x86, 0x92, 0x0C, 0x00};
const Bytes ListingRequest{0x06, 0xA2, 0x05, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00, 0x15, 0x00};

// A folder the calculator takes as in use (it holds an LCD image), so it starts with no variables.
std::string UsedFolder(const testsupport::TempDir &dir) {
    // An empty folder would be filled with the sample variables, and the listings expected below
    // would no longer match. The lcd.bin written here prevents that.
    std::filesystem::path folder = dir.Path() / "ti86";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "lcd.bin", std::ios::binary) << std::string(ti86::LcdBytes, '\0');
    return folder.string();
}

// The data of ABC is a size word, 01 00, and one byte, 0x41; X is the real number 3.5. They take 3
// + 6 + 3 = 12 and 10 + 6 + 1 = 17 bytes of the calculator's memory.
const Variable Abc{0x12, "ABC", {0x01, 0x00, 0x41}};
const Variable X{0x00, "X", {0x00, 0x00, 0xFC, 0x35, 0, 0, 0, 0, 0, 0}};

class CalcConversation : public ::testing::Test {
  protected:
    // Members are made in this order and destroyed in reverse: the folder must exist before calc
    // opens it, and calc before the two PCs take references to it.
    testsupport::TempDir dir;
    std::string folder = UsedFolder(dir);
    pc::VirtualClock clock;
    VirtualTi86 calc{clock, folder};
    testsupport::WirePc pc{calc, clock};
    // The same PC, waiting far less than the calculator's give-up time for what may not come.
    testsupport::WirePc quick{calc, clock, 50'000};

    void ExpectListingOf(const std::vector<Bytes> &entries, const Bytes &freeBytes) {
        ASSERT_TRUE(pc.Send(ListingRequest));
        EXPECT_EQ(pc.ReceivePacket(), CalcAck(5));
        EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x15, freeBytes));
        ASSERT_TRUE(pc.Send(PcAck));
        for (const Bytes &entry : entries) {
            EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x06, entry));
            ASSERT_TRUE(pc.Send(PcAck));
        }
        EXPECT_EQ(pc.ReceivePacket(), ListingEnd);
        ASSERT_TRUE(pc.Send(PcAck));
    }

    void ExpectEmptyListing() { ExpectListingOf({}, {0x01, 0x00, 0x80}); } // 98304 bytes free
};

const Bytes AbcEntry{0x03, 0x00, 0x12, 0x03, 'A', 'B', 'C', ' ', ' ', ' ', ' ', ' '};
const Bytes XEntry{0x0A, 0x00, 0x00, 0x01, 'X', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

TEST_F(CalcConversation, ListsFreeMemoryAndEveryVariable) {
    calc.Put(Abc);
    calc.Put(X);
    // 98304 less 3 + 6 + 3 for ABC and 10 + 6 + 1 for X: 98275 = 0x017FE3.
    ExpectListingOf({AbcEntry, XEntry}, {0x01, 0xE3, 0x7F});
    EXPECT_EQ(calc.FreeMemory(), 98275u);
    ExpectListingOf({AbcEntry, XEntry}, {0x01, 0xE3, 0x7F}); // and is ready for the next
}

TEST_F(CalcConversation, FreeMemoryGoesHighByteFirstThenLowWord) {
    // 71013 is 0x011565: the high byte 01, then the low word 0x1565 with its low byte first, 65
    // 15.
    calc.SetFaults({.freeMemory = 71013});
    ExpectListingOf({}, {0x01, 0x65, 0x15});
}

TEST_F(CalcConversation, SendsARequestedVariable) {
    calc.Put(Abc);
    ASSERT_TRUE(pc.Send(PcPacket(0xA2, PcVarHeader(3, 0x12, "ABC"))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(7));
    EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x06, AbcEntry));
    ASSERT_TRUE(pc.Send(PcAck));
    ASSERT_TRUE(pc.Send(PcCts));
    EXPECT_EQ(pc.ReceivePacket(), NoDataAck);
    EXPECT_EQ(pc.ReceivePacket(), (Bytes{0x86, 0x15, 0x03, 0x00, 0x01, 0x00, 0x41, 0x42, 0x00}));
    ASSERT_TRUE(pc.Send(PcAck));
    ExpectListingOf({AbcEntry}, {0x01, 0xF4, 0x7F});
}

// Each exchange recorded with a real TI-86, replayed against one holding what it held: the
// answers are the real one's, byte for byte, and nothing more.
TEST_F(CalcConversation, AnswersAsTheRecordedTi86Did) {
    calc.Put(testsupport::RecordedA());
    calc.SetFaults({.freeMemory = testsupport::RecordedFree});
    for (const testsupport::Recording &recording : testsupport::RealTi86Recordings()) {
        SCOPED_TRACE(recording.what);
        for (const testsupport::RecordedStep &step : recording.steps) {
            ASSERT_TRUE(pc.Send(step.pc));
            EXPECT_EQ(quick.Receive(step.answer.size() + 1), step.answer);
        }
    }
}

// As a line analyser recorded it between a PC and a real TI-86.
TEST_F(CalcConversation, AnswersTheReadyCheck) {
    ASSERT_TRUE(pc.Send({0x06, 0x68, 0x00, 0x00}));
    EXPECT_EQ(pc.ReceivePacket(), (Bytes{0x86, 0x56, 0x00, 0x00}));
    ExpectListingOf({}, {0x01, 0x00, 0x80}); // and it is ready for what follows
}

TEST_F(CalcConversation, AcknowledgesWithTheLengthOfThePacketItTook) {
    const std::string name8 = "ABCDEFGH";
    calc.Put({0x12, name8, {1}});
    ASSERT_TRUE(pc.Send(PcPacket(0xA2, PcVarHeader(1, 0x12, name8))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(12));
    EXPECT_EQ(pc.ReceivePacket().size(), 4u + 12 + 2);
    ASSERT_TRUE(pc.Send(PcAck));
    ASSERT_TRUE(pc.Send(PcCts));
    EXPECT_EQ(pc.ReceivePacket(), (Bytes{0x86, 0x56, 0x00, 0x00}));
    EXPECT_EQ(pc.ReceivePacket().size(), 4u + 1 + 2);
    ASSERT_TRUE(pc.Send(PcAck));

    ASSERT_TRUE(pc.Send(PcPacket(0xC9, PcVarHeader(10, 0x00, name8))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(12));
    EXPECT_EQ(pc.ReceivePacket(), CalcCts);
    ASSERT_TRUE(pc.Send(PcAck));
    ASSERT_TRUE(pc.Send(PcPacket(0x15, Bytes(10, 0))));
    EXPECT_EQ(pc.ReceivePacket(), (Bytes{0x86, 0x56, 0x0A, 0x00}));
    ASSERT_TRUE(pc.Send(PcEot));

    ASSERT_TRUE(pc.Send(PcPacket(0x6D)));
    EXPECT_EQ(pc.ReceivePacket(), (Bytes{0x86, 0x56, 0x00, 0x00}));
}

TEST_F(CalcConversation, AnswersARequestForAMissingVariableWithExit) {
    calc.Put(Abc);
    // ABD differs from the stored ABC in its last letter alone. The request is first acknowledged
    // as a packet and then refused; the refusal carries one byte, 01, and its sum 01 00.
    ASSERT_TRUE(pc.Send(PcPacket(0xA2, PcVarHeader(3, 0x12, "ABD"))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(7));
    EXPECT_EQ(pc.ReceivePacket(), (Bytes{0x86, 0x36, 0x01, 0x00, 0x01, 0x01, 0x00}));
    EXPECT_EQ(pc.ReceiveByte(), std::nullopt); // and says no more
    ExpectListingOf({AbcEntry}, {0x01, 0xF4, 0x7F});
}

TEST_F(CalcConversation, TakesInASentVariableAndKeepsItInTheFolder) {
    ASSERT_TRUE(pc.Send(PcPacket(0xC9, PcVarHeader(3, 0x12, "ABC"))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(7));
    EXPECT_EQ(pc.ReceivePacket(), CalcCts);
    ASSERT_TRUE(pc.Send(PcAck));
    ASSERT_TRUE(pc.Send(PcPacket(0x15, {0x01, 0x00, 0x41})));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(3));
    ASSERT_TRUE(pc.Send(PcEot));
    EXPECT_EQ(pc.ReceiveByte(), std::nullopt); // EOT is not acknowledged

    ASSERT_NE(calc.Find("ABC"), nullptr);
    EXPECT_EQ(calc.Find("ABC")->data, Abc.data);
    VirtualTi86 again(clock, folder);
    ASSERT_EQ(again.Variables().size(), 1u);
    EXPECT_EQ(again.Variables()[0].name, "ABC");
    EXPECT_EQ(again.Variables()[0].type, 0x12);
    EXPECT_EQ(again.Variables()[0].data, Abc.data);
}

TEST_F(CalcConversation, ReplacesAVariableOfTheSameName) {
    calc.Put(Abc);
    calc.Put(X);
    ASSERT_TRUE(pc.Send(PcPacket(0xC9, PcVarHeader(2, 0x0C, "ABC"))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(7));
    EXPECT_EQ(pc.ReceivePacket(), CalcCts);
    ASSERT_TRUE(pc.Send(PcAck));
    ASSERT_TRUE(pc.Send(PcPacket(0x15, {0x00, 0x00})));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(2));
    ASSERT_TRUE(pc.Send(PcEot));

    VirtualTi86 again(clock, folder);
    ASSERT_EQ(again.Variables().size(), 2u);
    ASSERT_NE(again.Find("ABC"), nullptr);
    EXPECT_EQ(again.Find("ABC")->type, 0x0C);
    EXPECT_EQ(again.Find("ABC")->data, (Bytes{0x00, 0x00}));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "ABC.86s"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "ABC.86p"));
}

TEST_F(CalcConversation, RefusesAVariableThatDoesNotFit) {
    calc.SetFaults({.freeMemory = 11}); // ABC needs 3 + 6 + 3
    ASSERT_TRUE(pc.Send(PcPacket(0xC9, PcVarHeader(3, 0x12, "ABC"))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(7));
    EXPECT_EQ(pc.ReceivePacket(), (Bytes{0x86, 0x36, 0x01, 0x00, 0x03, 0x03, 0x00}));
    EXPECT_EQ(pc.ReceiveByte(), std::nullopt);
    EXPECT_EQ(calc.Find("ABC"), nullptr);

    calc.SetFaults({.freeMemory = 12});
    ASSERT_TRUE(pc.Send(PcPacket(0xC9, PcVarHeader(3, 0x12, "ABC"))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(7));
    EXPECT_EQ(pc.ReceivePacket(), CalcCts);
}

// The program reads only the header of the refusal and sends its data all the same.
TEST_F(CalcConversation, GetsBackInStepWithAPcThatIgnoresTheRefusal) {
    calc.SetFaults({.freeMemory = 11});
    ASSERT_TRUE(pc.Send(PcPacket(0xC9, PcVarHeader(3, 0x12, "ABC"))));
    EXPECT_EQ(pc.Receive(8), (Bytes{0x86, 0x56, 0x07, 0x00, 0x86, 0x36, 0x01, 0x00}));
    ASSERT_TRUE(pc.Send(PcAck)); // once the calculator has given up on the rest of its packet
    ASSERT_TRUE(pc.Send(PcPacket(0x15, {0x01, 0x00, 0x41})));
    EXPECT_EQ(pc.ReceiveByte(), std::nullopt);
    EXPECT_EQ(calc.Find("ABC"), nullptr);

    ASSERT_TRUE(pc.Send(PcPacket(0xC9, PcVarHeader(3, 0x12, "A")))); // 3 + 6 + 1 fits
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(5));
    EXPECT_EQ(pc.ReceivePacket(), CalcCts);
}

TEST_F(CalcConversation, RefusesAHeaderWithANameItCannotHold) {
    // A name length of 0, a name of nine letters, and a length of 5 with two letters present. The
    // packets themselves are sound, so they get their ACKs, of 5, 13 and 6, and the refusal comes
    // after.
    for (Bytes header : {Bytes{0x03, 0x00, 0x12, 0x00, 0x00}, PcVarHeader(3, 0x12, "ABCDEFGHI"),
                         Bytes{0x03, 0x00, 0x12, 0x05, 'A', 'B'}}) {
        SCOPED_TRACE(::testing::PrintToString(header));
        ASSERT_TRUE(pc.Send(PcPacket(0xC9, header)));
        EXPECT_EQ(pc.ReceivePacket(), CalcAck(uint16_t(header.size())));
        EXPECT_EQ(pc.ReceivePacket(), (Bytes{0x86, 0x36, 0x01, 0x00, 0x01, 0x01, 0x00}));
    }
    EXPECT_TRUE(calc.Variables().empty());
}

// Data damaged on the way is asked for again (ERR), as often as it comes damaged.
TEST_F(CalcConversation, AsksAgainForDataWithABadChecksum) {
    ASSERT_TRUE(pc.Send(PcPacket(0xC9, PcVarHeader(3, 0x12, "ABC"))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(7));
    EXPECT_EQ(pc.ReceivePacket(), CalcCts);
    ASSERT_TRUE(pc.Send(PcAck));
    const Bytes data = PcPacket(0x15, {0x01, 0x00, 0x41});
    Bytes damaged = data;
    damaged.back() ^= 1;
    for (int time = 0; time < 2; time++) {
        ASSERT_TRUE(pc.Send(damaged));
        EXPECT_EQ(pc.ReceivePacket(), (Bytes{0x86, 0x5A, 0x00, 0x00}));
    }
    EXPECT_EQ(calc.Find("ABC"), nullptr);
    ASSERT_TRUE(pc.Send(data));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(3));
    ASSERT_TRUE(pc.Send(PcEot));
    ASSERT_NE(calc.Find("ABC"), nullptr);
    EXPECT_EQ(calc.Find("ABC")->data, Abc.data);
}

TEST_F(CalcConversation, IgnoresARequestWithABadChecksum) {
    Bytes damaged = ListingRequest;
    damaged[9] = 0x16;
    ASSERT_TRUE(pc.Send(damaged));
    EXPECT_EQ(pc.ReceiveByte(), std::nullopt);
    ExpectEmptyListing();
}

TEST_F(CalcConversation, DumpsItsScreen) {
    // Neighbouring bytes differ in this pattern, so a lost, doubled or shifted byte shows in the
    // comparison.
    for (size_t i = 0; i < ti86::LcdBytes; i++)
        calc.Lcd()[i] = uint8_t(i * 7);
    ASSERT_TRUE(pc.Send(PcPacket(0x6D)));
    EXPECT_EQ(pc.ReceivePacket(), NoDataAck);
    EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x15, Bytes(calc.Lcd().begin(), calc.Lcd().end())));
    ASSERT_TRUE(pc.Send(PcAck));
    ExpectEmptyListing();
}

// A packet other than the awaited one ends the exchange it interrupts; a request begins its own
// at once. (It used to wait out its 2 s give-up first, which locks out PC software that leaves an
// exchange early and keeps trying.)
TEST_F(CalcConversation, TakesANewRequestWhenTheScreenGoesUnacknowledged) {
    ASSERT_TRUE(pc.Send(PcPacket(0x6D)));
    EXPECT_EQ(pc.ReceivePacket().size(), 4u);
    EXPECT_EQ(pc.ReceivePacket().size(), 4u + 1024 + 2);
    ExpectEmptyListing();
}

TEST_F(CalcConversation, AnEotForTheLastAckOfAListingEndsIt) {
    ASSERT_TRUE(pc.Send(ListingRequest));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(5));
    EXPECT_EQ(pc.ReceivePacket().size(), 4u + 3 + 2);
    ASSERT_TRUE(pc.Send(PcEot));
    // This waits 50 ms, so the listing that follows starts well inside the calculator's 2 s and
    // does not owe its success to a give-up.
    EXPECT_EQ(quick.ReceiveByte(), std::nullopt); // not acknowledged: the listing is over
    ExpectEmptyListing();
}

// Each stage of each exchange, left for a new request: the request is answered at once.
TEST_F(CalcConversation, ANewRequestEndsAnyExchangeItInterrupts) {
    calc.Put(Abc);
    const Bytes request = PcPacket(0xA2, PcVarHeader(3, 0x12, "ABC"));
    const Bytes offer = PcPacket(0xC9, PcVarHeader(3, 0x12, "NEW"));
    struct Case {
        const char *what;
        std::vector<Bytes> sent; // by the PC, each answer read before the next
    } cases[] = {
        {"listing, before its first ACK", {ListingRequest}},
        {"listing, half-way", {ListingRequest, PcAck}},
        {"request, before the ACK of its header", {request}},
        {"request, before its CTS", {request, PcAck}},
        {"request, before the ACK of its data", {request, PcAck, PcCts}},
        {"send, before the ACK of the CTS", {offer}},
        {"send, before its data", {offer, PcAck}},
        {"send, before its EOT", {offer, PcAck, PcPacket(0x15, {1, 2, 3})}},
        {"screen", {PcPacket(0x6D)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const Bytes &packet : c.sent) {
            ASSERT_TRUE(pc.Send(packet));
            while (quick.ReceivePacket().size() >= 4) {
            }
        }
        ASSERT_TRUE(pc.Send(request));
        EXPECT_EQ(pc.ReceivePacket(), CalcAck(7));
        EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x06, AbcEntry));
        ASSERT_TRUE(pc.Send(PcAck));
        ASSERT_TRUE(pc.Send(PcCts));
        EXPECT_EQ(pc.ReceivePacket(), NoDataAck);
        EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x15, Abc.data));
        ASSERT_TRUE(pc.Send(PcAck));
    }
}

TEST_F(CalcConversation, RecoversFromAPcThatSkipsTheScreensChecksum) {
    ASSERT_TRUE(pc.Send(PcPacket(0x6D)));
    // The ACK, the screen's header and its 1024 bytes; the two bytes of the sum stay unread.
    EXPECT_EQ(pc.Receive(4 + 4 + 1024).size(), 4u + 4 + 1024);
    ExpectEmptyListing(); // once the calculator has given up on its checksum
}

TEST_F(CalcConversation, GivesUpOnAPacketLeftUnfinishedForTwoSeconds) {
    // The header and the first data byte, with six bytes still owed.
    ASSERT_TRUE(pc.Send(Bytes(ListingRequest.begin(), ListingRequest.begin() + 5)));
    // Just past the limit, as the 1.9 s of the next test is just short of it. If the five bytes
    // were still kept, the new request would be taken for the rest of the old one.
    pc.Idle(2'100'000);
    ExpectEmptyListing();
}

TEST_F(CalcConversation, WaitsOutAShorterPauseWithinAPacket) {
    ASSERT_TRUE(pc.Send(Bytes(ListingRequest.begin(), ListingRequest.begin() + 5)));
    pc.Idle(1'900'000);
    ASSERT_TRUE(pc.Send(Bytes(ListingRequest.begin() + 5, ListingRequest.end())));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(5));
}

TEST_F(CalcConversation, ReleasesItsLinesWhenThePcStopsAcknowledging) {
    ASSERT_TRUE(pc.Send(PcPacket(0x6D)));
    // The ACK and the first six bytes of the screen packet, which stops inside its data.
    EXPECT_EQ(pc.Receive(10).size(), 10u);
    pc.Idle(10'000);
    EXPECT_NE(pc.Lines(), 0x30); // the next bit waits on the PC
    pc.Idle(2'100'000);
    EXPECT_EQ(pc.Lines(), 0x30);
    ExpectEmptyListing();
}

TEST_F(CalcConversation, GivesUpWaitingForThePcsNextPacket) {
    calc.Put(Abc);
    ASSERT_TRUE(pc.Send(PcPacket(0xA2, PcVarHeader(3, 0x12, "ABC"))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(7));
    EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x06, AbcEntry));
    pc.Idle(2'100'000);
    // A CTS now belongs to no conversation.
    ASSERT_TRUE(pc.Send(PcAck));
    ASSERT_TRUE(pc.Send(PcCts));
    EXPECT_EQ(pc.ReceiveByte(), std::nullopt);
}

} // namespace
