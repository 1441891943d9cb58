// Sending variable and group files: the bytes on the wire, what the calculator ends up holding,
// and files that lie about their contents.
#include "cables/virtual_ti86.h"
#include "console/console.h"
#include "parallel/calc.h"
#include "shell/buttons.h"
#include "shell/main.h"
#include "state/state.h"
#include "tests/support/harness.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/test_files.h"
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using cables::VirtualTi86;
using testsupport::Abc;
using testsupport::Concat;
using testsupport::DataPacket;
using testsupport::Entry;
using testsupport::Header;
using testsupport::ScriptedPeer;
using testsupport::Session;
using testsupport::VarFile;
using Bytes = std::vector<uint8_t>;

namespace button = testsupport::button;

namespace {

// The PC pane's rows and the send button.

struct SendTest : ::testing::Test {
    testsupport::TempDir dir, calcDir;
    testsupport::WorkIn cwd{dir.Path()};
    Session s;

    void Write(const std::string &name, const Bytes &bytes) {
        testsupport::WriteBytes(dir.Path() / name, bytes);
    }

    VirtualTi86 &AttachCalculator() {
        auto ti86 = std::make_unique<VirtualTi86>(s.clock(), calcDir.Path().string());
        VirtualTi86 &calc = *ti86;
        s.machine().ports.Attach(1, 0x378, std::move(ti86), "virtual TI-86");
        return calc;
    }

    // Selects every file of the directory and sends them.
    void SendAll() {
        s.RightClick(button::LocalList).Click(button::Send);
        s.Run(dir.Program());
    }
};

// A calculator that takes every variable offered; each packet it gets is kept by the peer.
ScriptedPeer::Packet Accept(const ScriptedPeer::Packet &packet) {
    if (packet[1] == RTS) return Concat(Header(ACK), Header(CTS));
    if (packet[1] == DATA) return Header(ACK);
    return {};
}

// The names of the variables offered, in order.
std::vector<std::string> Offered(const ScriptedPeer &peer) {
    std::vector<std::string> names;
    for (const ScriptedPeer::Packet &p : peer.Packets())
        if (p[1] == RTS) names.emplace_back(p.begin() + 8, p.begin() + 8 + p[7]);
    return names;
}

// SendFiles called on its own, the selection made by hand.
struct SendWireTest : SendTest {
    ScriptedPeer *peer = nullptr;

    void Wire(ScriptedPeer::Answer answer) {
        auto scripted = std::make_unique<ScriptedPeer>(std::move(answer));
        peer = scripted.get();
        s.machine().ports.Attach(1, 0x378, std::move(scripted), "scripted calculator");
        Out = 0x378;
        In = 0x379;
        textmode(16);
        LoseVars(); // a test may wire several calculators in turn
        SetVars();
    }
    ~SendWireTest() override { LoseVars(); }

    void Select(const char *name, uint8_t type = 2) {
        FileType &entry = Local[NumLocal++];
        snprintf(entry.Name, sizeof entry.Name, "%s", name);
        entry.Type = type;
        entry.Selected = 1;
    }
};

TEST_F(SendWireTest, AbcGoesOutByteForByte) {
    Write("ABC.86p", VarFile({Abc}));
    Wire(Accept);
    Select("ABC.86p");
    SendFiles();
    Bytes rts = {0x06, 0xC9, 0x07, 0x00, 0x03, 0x00, 0x12, 0x03, 'A', 'B', 'C', 0xDE, 0x00};
    Bytes ack = {0x06, 0x56, 0x00, 0x00};
    Bytes data = {0x06, 0x15, 0x03, 0x00, 0x01, 0x00, 0x41, 0x42, 0x00};
    Bytes eot = {0x06, 0x92, 0x00, 0x00};
    EXPECT_EQ(peer->Packets(), (std::vector<Bytes>{rts, ack, data, eot}));
    EXPECT_EQ(peer->Received().size(), rts.size() + ack.size() + data.size() + eot.size());
    EXPECT_EQ(TimedOut, 0);
}

// Memory full: the refusal is named and acknowledged, the refused variable's data never goes out,
// and the next variable is offered in step.
TEST_F(SendWireTest, ARefusedVariableIsSkippedInStep) {
    Write("TWO.86g", VarFile({{0x12, "BIG", Bytes(40, 7)}, Abc}));
    std::string notice;
    Wire([&](const ScriptedPeer::Packet &packet) {
        if (packet[1] != RTS) return Accept(packet);
        if (packet[8] == 'B') return Concat(Header(ACK), DataPacket(EXIT, {0x03}));
        notice = s.NoticeText();
        return Accept(packet);
    });
    Select("TWO.86g");
    SendFiles();
    std::vector<uint8_t> ids;
    for (const ScriptedPeer::Packet &p : peer->Packets())
        ids.push_back(p[1]);
    ASSERT_EQ(ids, (Bytes{RTS, ACK, RTS, ACK, DATA, EOT}));
    EXPECT_EQ(peer->Packets().back(), (Bytes{0x06, EOT, 0, 0}));
    EXPECT_EQ(peer->Packets()[4], Bytes({0x06, 0x15, 0x03, 0x00, 0x01, 0x00, 0x41, 0x42, 0x00}));
    EXPECT_EQ(notice, "memory full");
    EXPECT_EQ(LastNotice, Cause::NoRoom);
    EXPECT_EQ(s.NoticeText(), "memory full") << "the notice outlasts the conversation";
    EXPECT_EQ(TimedOut, 0);
}

// A key ends the file being sent once the entry in hand is done; the next file still goes.
// A data packet the calculator found damaged (ERR) goes again, as it went, as often as it is
// asked for up to MostResends times; one it never takes whole is named, and the send ends its
// entry as usual.
TEST_F(SendWireTest, DataTheCalculatorAsksForAgainGoesAgain) {
    struct Case {
        int errs;
        Cause notice;
    } cases[] = {{1, Cause::None}, {MostResends, Cause::None}, {MostResends + 1, Cause::Garbled}};
    Write("ABC.86p", VarFile({Abc}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.errs);
        int errs = c.errs;
        Wire([&](const ScriptedPeer::Packet &packet) {
            if (packet[1] == DATA && errs-- > 0) return Header(ERR);
            return Accept(packet);
        });
        NumLocal = 0;
        Select("ABC.86p");
        LastNotice = Cause::None;
        SendFiles();
        std::vector<ScriptedPeer::Packet> data;
        for (const ScriptedPeer::Packet &p : peer->Packets())
            if (p[1] == DATA) data.push_back(p);
        ASSERT_EQ(data.size(), size_t(std::min(c.errs, MostResends) + 1));
        for (const ScriptedPeer::Packet &p : data)
            EXPECT_EQ(p, (Bytes{0x06, 0x15, 0x03, 0x00, 0x01, 0x00, 0x41, 0x42, 0x00}));
        EXPECT_EQ(peer->Packets().back()[1], EOT);
        EXPECT_EQ(LastNotice, c.notice);
        EXPECT_EQ(TimedOut, 0);
    }
}

TEST_F(SendWireTest, AKeySkipsTheRestOfTheFileOnly) {
    Write("ONE.86g", VarFile({{0x12, "A1", {1}}, {0x12, "A2", {2}}, {0x12, "A3", {3}}}));
    Write("TWO.86g", VarFile({{0x12, "B1", {4}}, {0x12, "B2", {5}}}));
    Wire([this](const ScriptedPeer::Packet &packet) {
        if (packet[1] == RTS && Offered(*peer).size() == 1) s.machine().keyboard.Type('x', 0x2D);
        return Accept(packet);
    });
    Select("ONE.86g");
    Select("TWO.86g");
    SendFiles();
    EXPECT_EQ(Offered(*peer), (std::vector<std::string>{"A1", "B1", "B2"}));
}

// Swapped since the listing for what is not a regular file: skipped like a file that cannot be
// opened, without waiting on it; the next file still goes.
TEST_F(SendWireTest, WhatIsNoLongerAFileIsSkipped) {
    Write("TWO.86p", VarFile({Abc}));
    ASSERT_EQ(0, mkfifo((dir.Path() / "ONE.86p").c_str(), 0644));
    ASSERT_EQ(0, symlink("/dev/zero", (dir.Path() / "ZERO.86p").c_str()));
    Wire(Accept);
    Select("ONE.86p");
    Select("ZERO.86p");
    Select("TWO.86p");
    SendFiles();
    EXPECT_EQ(Offered(*peer), (std::vector<std::string>{"ABC"}));
}

// The progress dialog while a padded entry's data goes out: its true name, left-aligned.
TEST_F(SendWireTest, TheBarShowsTheNameAsRead) {
    Write("PAD.86g", VarFile({{0x12, "LONGNAME", {1}}, Abc}, true));
    std::vector<std::string> bars;
    std::string title, cancelLine;
    Wire([&](const ScriptedPeer::Packet &packet) {
        if (packet[1] == DATA) bars.push_back(s.Text(33, 12, 11));
        title = s.Text(34, 11, 10);
        cancelLine = s.Text(27, 14, 23);
        return Accept(packet);
    });
    Select("PAD.86g");
    SendFiles();
    EXPECT_EQ(bars, (std::vector<std::string>{"[LONGNAME ]", "[ABC      ]"}));
    EXPECT_EQ(title, "Sending...");
    EXPECT_EQ(cancelLine, "Press any key to Cancel");
    EXPECT_NE(s.Text(34, 11, 10), "Sending..."); // the dialog is gone
}

// A name of four characters, a directory and an unselected file: nothing is offered.
TEST_F(SendWireTest, OnlySelectedVariableFilesAreSent) {
    Write("A.86", VarFile({Abc}));
    Write("ABC.86p", VarFile({Abc}));
    std::filesystem::create_directory(dir.Path() / "DIR.86P");
    Wire(Accept);
    Select("A.86");
    Select("DIR.86P", 1);
    Select("ABC.86p");
    Local[NumLocal - 1].Selected = 0;
    SendFiles();
    EXPECT_TRUE(peer->Received().empty());
}

// What the calculator holds after the files of the directory were sent.
struct Sent {
    const char *what;
    std::vector<std::pair<std::string, Bytes>> files;
    std::vector<Entry> expected;
};

void PrintTo(const Sent &sent, std::ostream *os) {
    *os << sent.what;
}

class SendsWhatTheFilesHold : public SendTest, public ::testing::WithParamInterface<Sent> {};

TEST_P(SendsWhatTheFilesHold, CalculatorHoldsTheEntries) {
    for (const auto &[name, bytes] : GetParam().files)
        Write(name, bytes);
    VirtualTi86 &calc = AttachCalculator();
    size_t before = calc.Variables().size();
    SendAll();
    for (const Entry &e : GetParam().expected) {
        const ti86::Variable *v = calc.Find(e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->type, e.type) << e.name;
        EXPECT_EQ(v->data, e.data) << e.name;
    }
    EXPECT_EQ(calc.Variables().size(), before + GetParam().expected.size());
    // Its memory folder keeps them: a calculator started on it again holds them too.
    pc::VirtualClock clock;
    VirtualTi86 again(clock, calcDir.Path().string());
    for (const Entry &e : GetParam().expected) {
        const ti86::Variable *v = again.Find(e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->data, e.data) << e.name;
    }
    EXPECT_EQ(again.Variables().size(), calc.Variables().size());
}

const Entry X{0x12, "XA", {9, 8}}, Y{0x0C, "YB", {1, 2, 3, 4}}, Z{0x00, "ZC", Bytes(10, 0x55)};

Bytes WithLength(Bytes file, uint16_t length) {
    file[53] = uint8_t(length);
    file[54] = uint8_t(length >> 8);
    return file;
}

// The good entry and then one that lies; the walk stops at the lie and sends nothing of it.
Bytes GoodThen(const Bytes &bad) {
    Bytes file = VarFile({X});
    file.resize(file.size() - 2); // the checksum goes after the bad entry
    file.insert(file.end(), bad.begin(), bad.end());
    file = WithLength(file, uint16_t(file.size() - 55));
    file.insert(file.end(), {0, 0});
    return file;
}

Bytes WithChecksum(Bytes file, uint16_t sum) {
    file[file.size() - 2] = uint8_t(sum);
    file[file.size() - 1] = uint8_t(sum >> 8);
    return file;
}

Bytes Truncated(Bytes file, size_t keep) {
    file.resize(keep);
    return file;
}

// The signature's second byte after **TI86**, 0x0A in the program's own files.
Bytes WithSignatureEnd(Bytes file, uint8_t byte) {
    file[9] = byte;
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SendsWhatTheFilesHold,
    ::testing::Values(
        Sent{"variable file", {{"ABC.86p", VarFile({Abc})}}, {Abc}},
        Sent{"group of three", {{"GRP.86g", VarFile({X, Y, Z})}}, {X, Y, Z}},
        Sent{"padded names", {{"PAD.86g", VarFile({X, Y}, true)}}, {X, Y}},
        Sent{"name with .86 inside", {{"LIST.862", VarFile({Y})}}, {Y}},
        Sent{"two files", {{"ONE.86p", VarFile({X})}, {"TWO.86s", VarFile({Y})}}, {X, Y}},
        // What other tools read is sent: bytes after its end are no part of it, the signature's
        // bytes after **TI86** are others' in some writers' files, and of a group cut short (a
        // cancelled get leaves its length announcing every variable) the whole entries go.
        Sent{"bytes after its end", {{"MORE.86p", Truncated(VarFile({X}), 55 + 12 + 2 + 5)}}, {X}},
        Sent{"length short of the entries", {{"TWO.86g", WithLength(VarFile({X, Y}), 12)}}, {X}},
        Sent{"other signature bytes", {{"SIG.86p", WithSignatureEnd(VarFile({X}), 0x0C)}}, {X}},
        Sent{"length beyond the file", {{"CUT.86g", WithLength(VarFile({X}), 200)}}, {X}},
        Sent{"data beyond the file",
             {{"CUT.86g", Truncated(VarFile({X, Y}), 55 + 12 + 10 + 2)}},
             {X}},
        Sent{"header beyond the file", {{"CUT.86g", Truncated(VarFile({X, Y}), 55 + 12 + 3)}}, {X}},
        // One that cannot be sent right is not sent at all, the next one still is.
        Sent{"shorter than its header", {{"CUT.86p", Truncated(VarFile({X}), 54)}}, {}},
        Sent{"no whole entry", {{"CUT.86p", Truncated(VarFile({X}), 55 + 10)}}, {}},
        Sent{"no progress", {{"LOOP.86g", GoodThen({0xFC, 0xFF, 0, 0, 0x12, 1, 'Q'})}}, {}},
        Sent{"name of nine",
             {{"LONG.86g", GoodThen({13, 0, 1, 0, 0x12, 9, 'N', 'I', 'N', 'E', 'L', 'E', 'T', 'T',
                                     'R', 1, 0, 7})}},
             {}},
        Sent{"empty name",
             {{"A0.86g", GoodThen({4, 0, 1, 0, 0x12, 0, 1, 0, 7})}, {"TWO.86s", VarFile({Y})}},
             {Y}},
        Sent{"wrong checksum", {{"SUM.86s", WithChecksum(VarFile({Y}), 0x1234)}}, {Y}}),
    [](const auto &info) {
        std::string name = info.param.what;
        for (char &c : name)
            if (!isalnum(uint8_t(c))) c = '_';
        return name;
    });

// Files that are not whole variable or group files, as a user comes by them: nothing of them is
// offered, the notice says so, and a whole file after them still goes.
TEST_F(SendWireTest, AFileNotWholeIsNotOffered) {
    const Bytes whole = VarFile({{0x12, "PROG", Bytes(64, 0x3A)}});
    std::string readme = "# Notes\nNothing here is a calculator's.\n";
    const std::pair<const char *, Bytes> files[] = {
        {"CUT.86p", Truncated(VarFile({{0x12, "CUT", Bytes(11, 1)}}), 70)}, // 70 of its 79
        {"EMPTY.86p", {}},
        {"README.86p", Bytes(readme.begin(), readme.end())},
        {"PIECE.86p", Bytes(whole.begin() + 20, whole.begin() + 120)},
    };
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        NumLocal = 0;
        LastNotice = Cause::None;
        Write(name, bytes);
        Write("GOOD.86p", VarFile({Abc}));
        std::string notice;
        Wire([&](const ScriptedPeer::Packet &packet) {
            if (notice.empty()) notice = s.NoticeText();
            return Accept(packet);
        });
        Select(name);
        Select("GOOD.86p");
        SendFiles();
        EXPECT_EQ(Offered(*peer), (std::vector<std::string>{"ABC"}));
        EXPECT_EQ(notice, "not a TI-86 variable file");
        std::filesystem::remove(dir.Path() / name);
    }
}

// Listed by its DOS form, a file whose name holds a backslash is sent from that file.
TEST_F(SendTest, AFileShownByItsDosFormIsSentFromThatFile) {
    Write("x\\y.86p", VarFile({Abc}));
    VirtualTi86 &calc = AttachCalculator();
    SendAll();
    ASSERT_NE(calc.Find("ABC"), nullptr);
    EXPECT_EQ(calc.Find("ABC")->data, Abc.data);
}

TEST_F(SendTest, MemoryFullRefusesOneAndTheNextStillGoes) {
    Write("TWO.86g", VarFile({{0x12, "BIG", Bytes(3000, 1)}, X}));
    VirtualTi86 &calc = AttachCalculator();
    calc.SetFaults({.freeMemory = 1000});
    SendAll();
    EXPECT_EQ(LastNotice, Cause::NoRoom);
    EXPECT_EQ(calc.Find("BIG"), nullptr);
    ASSERT_NE(calc.Find("XA"), nullptr);
    EXPECT_EQ(calc.Find("XA")->data, X.data);
}

// A calculator that stops answering ends the whole send; the link is fit again afterwards.
TEST_F(SendTest, ATimeOutEndsTheSendAndIsCleared) {
    Write("ONE.86g", VarFile({X, Y}));
    Write("TWO.86p", VarFile({Z}));
    VirtualTi86 &calc = AttachCalculator();
    calc.SetFaults({.stopAfterBytes = 20});
    s.RightClick(button::LocalList).Click(button::Send).Wait(100).Then([&] { // past the time-out
        EXPECT_EQ(s.Text(36, 6, 7), "TIMEOUT");                              // it stays to be read
        EXPECT_EQ(calc.Find("XA"), nullptr);
        EXPECT_EQ(calc.Find("ZC"), nullptr);
        calc.SetFaults({});
    });
    s.RightClick(button::LocalList).Click(button::Send); // the rebuilt listing has no selection
    s.Run(dir.Program());
    for (const Entry &e : {X, Y, Z})
        EXPECT_NE(calc.Find(e.name), nullptr) << e.name;
}

} // namespace
