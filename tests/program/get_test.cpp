// Getting variables into one file each, end to end against the virtual TI-86.
#include "console/console.h"
#include "parallel/calc.h"
#include "shell/main.h"
#include "tests/support/disk_full.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/ti86_session.h"
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using testsupport::Bytes;
using testsupport::CalcSession;
using testsupport::Entry;
using testsupport::VarFile;
using Names = std::vector<std::string>;

using testsupport::Abc;
using testsupport::L1;
using testsupport::X;

// What the calculator sends before the first data byte of X, the first variable asked for:
// ACK, VAR with its 12 bytes (the name padded to 8) and sum, ACK, the DATA header.
constexpr size_t FirstDataByte = 4 + 18 + 4 + 4;

// The listing, then a change once it is listed, every variable selected, the get button, and
// the transfer let run to its end, where settled checks the screen; then the program ends.
void GetAll(
    CalcSession &c, std::function<void()> listed = [] {}, std::function<void()> settled = [] {}) {
    c.Update().Then(std::move(listed));
    c.SelectAll();
    c.Get();
    c.Settle(std::move(settled));
    c.Run();
}

TEST(Get, ThreeVariablesThreeFiles) {
    CalcSession c({X, L1, Abc});
    GetAll(
        c, [] {},
        [&] {
            EXPECT_NE(std::string::npos, c.session().Text().find("ABC.86p")) << c.session().Text();
        });
    EXPECT_EQ((Names{"ABC.86p", "L1.86l", "X.86n"}), c.PcFiles());
    EXPECT_EQ(VarFile({X}), c.Read("X.86n"));
    EXPECT_EQ(VarFile({L1}), c.Read("L1.86l"));
    Bytes abc = c.Read("ABC.86p");
    EXPECT_EQ(VarFile({Abc}), abc);
    ASSERT_EQ(71u, abc.size());
    EXPECT_EQ(0x2A, abc[69]);
    EXPECT_EQ(0x01, abc[70]);
}

// The second of three exists already.
TEST(Get, OverwritePrompt) {
    struct Case {
        const char *name;
        std::function<void(testsupport::Session &)> answer;
        Names files;
        bool replaced;
    } cases[] = {
        {"Enter", [](auto &s) { s.Enter(); }, {"ABC.86p", "L1.86l", "X.86n"}, true},
        {"edited",
         [](auto &s) { s.Backspace().Backspace().Type("NEW").Enter(); },
         {"ABC.86p", "L1.86l", "NEW.86l", "X.86n"},
         false},
        {"Esc", [](auto &s) { s.Esc(); }, {"L1.86l", "X.86n"}, false},
    };
    const Bytes old = VarFile({{0x04, "L1", {9, 9}}});
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CalcSession c({X, L1, Abc});
        c.Write("L1.86l", old);
        c.Update();
        c.SelectAll();
        c.Get().Then([&] {
            EXPECT_EQ("File Exists", c.Text(34, 10, 11));
            EXPECT_EQ("[L1          ]", c.Text(32, 12, 14));
        });
        k.answer(c.session());
        c.Settle([] {});
        c.Run();
        EXPECT_EQ(k.files, c.PcFiles());
        EXPECT_EQ(k.replaced ? VarFile({L1}) : old, c.Read("L1.86l"));
        if (k.files.size() == 4) {
            EXPECT_EQ(VarFile({L1}), c.Read("NEW.86l"));
        }
    }
}

// A file whose name differs only in case is the one asked about and replaced: no second file.
TEST(Get, AFileInAnotherCaseIsTheFileReplaced) {
    const Bytes old = VarFile({{0x04, "L1", {9, 9}}});
    CalcSession c({L1});
    c.Write("l1.86L", old);
    c.Update();
    c.SelectAll();
    c.Get().Then([&] { EXPECT_EQ("File Exists", c.Text(34, 10, 11)); });
    c.session().Enter();
    c.Settle([] {});
    c.Run();
    EXPECT_EQ(Names{"l1.86L"}, c.PcFiles());
    EXPECT_EQ(VarFile({L1}), c.Read("l1.86L"));
}

// The dialogs as drawn: the prompt, then after Enter the progress dialog again with the name
// right-aligned in the bar.
TEST(Get, PromptThenProgressAsDrawn) {
    Entry big{0x12, "ABC", Bytes(1000, 0x55)};
    CalcSession c({big, {0x12, "DEF", {1}}});
    c.calc().SetBitMicros(cables::VirtualTi86::RealBitMicros); // ABC takes about half a second
    c.Write("ABC.86p", VarFile({Abc}));
    c.Update();
    c.SelectAll();
    auto colour = [&](int col, int row) { return c.session().Attr(col, row) & 0x0F; };
    struct Text {
        int col, row;
        const char *text;
        int colour;
    };
    auto expectTexts = [&](std::initializer_list<Text> texts) {
        for (const Text &t : texts) {
            int length = int(strlen(t.text));
            EXPECT_EQ(t.text, c.Text(t.col, t.row, length));
            EXPECT_EQ(t.colour, colour(t.col + length - 1, t.row)) << t.text;
        }
    };
    c.Get().Then([&] {
        expectTexts({{34, 10, "File Exists", 3},
                     {32, 11, "Enter new name", 3},
                     {32, 12, "[", 8},
                     {45, 12, "]", 8},
                     {27, 13, "[Enter] to overwrite", 8},
                     {27, 14, "[Esc] to Cancel transmission", 8}});
        EXPECT_EQ("ABC", c.Text(33, 12, 3));
        EXPECT_EQ(12, colour(33, 12));
    });
    c.session().Enter().Then([&] {
        expectTexts({{34, 11, "Getting...", 3},
                     {33, 12, "[", 8},
                     {34, 12, "     ABC", 12},
                     {42, 12, " ]", 8},
                     {27, 14, "Press any key to Cancel", 8}});
        EXPECT_EQ(std::string(28, ' '), c.Text(27, 13, 28)); // the prompt is gone
    });
    c.Settle([] {});
    c.Run();
    EXPECT_EQ(VarFile({big}), c.Read("ABC.86p"));
    EXPECT_EQ(VarFile({{0x12, "DEF", {1}}}), c.Read("DEF.86p"));
}

TEST(Get, KeyDuringFirstStopsBeforeSecond) {
    Entry big{0x00, "X", Bytes(1000, 0x55)};
    CalcSession c({big, L1, Abc});
    c.calc().SetBitMicros(
        cables::VirtualTi86::RealBitMicros); // the first takes about half a second
    c.Update();
    c.SelectAll();
    c.Get().Key(' ');
    c.Settle([] {});
    c.Run();
    EXPECT_EQ((Names{"X.86n"}), c.PcFiles());
    EXPECT_EQ(VarFile({big}), c.Read("X.86n"));
}

// The calculator goes quiet halfway through the data: whatever was there stays, and nothing
// half-written is left.
TEST(Get, TimeOutDuringDataLeavesNoFile) {
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "replacing" : "new");
        CalcSession c({X});
        const Bytes before = VarFile({{0x00, "X", {7}}});
        if (old) c.Write("X.86n", before);
        c.Update().Then([&] {
            // the request and the replies before
            c.calc().SetFaults({.stopAfterBytes = 42 + X.data.size() / 2});
        });
        c.SelectAll();
        c.Get();
        if (old) c.session().Enter();
        c.Settle([&] { EXPECT_EQ("TIMEOUT", c.Text(36, 6, 7)); }); // it stays to be read
        c.Run();
        EXPECT_EQ(old ? Names{"X.86n"} : Names{}, c.PcFiles());
        if (old) {
            EXPECT_EQ(before, c.Read("X.86n"));
        }
    }
}

// With a time limit shorter than the calculator's 2 s, the calculator is still waiting for the
// PC's acknowledgement when the PC gives up on a byte; an Update made at once must not begin
// before the calculator has given up too.
TEST(Get, AShortTimeLimitStillLeavesTheNextUpdateInStep) {
    CalcSession c({X});
    std::ofstream(c.PcDir().parent_path() / "tarvik.ini")
        << "[Timeout Delay]\n10\n[Search Pattern]\n*.*\n[Lpt#]\n1\n[Trans Delay]\n0";
    c.Update().Then([&] {
        // the data length grows beyond what comes
        c.calc().SetFaults({.corruptByte = FirstDataByte - 2});
    });
    c.SelectAll();
    c.Get();
    c.Update();
    c.Settle([&] {
        ASSERT_EQ(1, NumRemote);
        EXPECT_STREQ("X", Remote[0].Name);
    });
    c.Run();
    EXPECT_TRUE(c.PcFiles().empty());
}

TEST(Get, DamagedDataLeavesNoFileAndTheNextComes) {
    CalcSession c({X, L1});
    GetAll(c, [&] { c.calc().SetFaults({.corruptByte = FirstDataByte + 3}); });
    EXPECT_EQ((Names{"L1.86l"}), c.PcFiles());
    EXPECT_EQ(VarFile({L1}), c.Read("L1.86l"));
}

// Each variable is a conversation of its own: after one times out, the next is asked for once
// the calculator has given up, and comes whole.
TEST(Get, ATimeOutInOneStillBringsTheRest) {
    CalcSession c({X, L1, Abc});
    GetAll(c, [&] {
        // the first one's data length grows beyond what comes
        c.calc().SetFaults({.corruptByte = FirstDataByte - 2});
    });
    EXPECT_EQ((Names{"ABC.86p", "L1.86l"}), c.PcFiles());
    EXPECT_EQ(VarFile({L1}), c.Read("L1.86l"));
    EXPECT_EQ(VarFile({Abc}), c.Read("ABC.86p"));
    EXPECT_EQ(LastNotice, Cause::NoAnswer);
}

// Deleted on the calculator after the listing: it refuses that one, and the rest still come.
TEST(Get, MissingVariableIsSkipped) {
    CalcSession c({X, L1, Abc});
    GetAll(c, [&] { c.calc().Remove("L1"); });
    EXPECT_EQ((Names{"ABC.86p", "X.86n"}), c.PcFiles());
    EXPECT_EQ(VarFile({Abc}), c.Read("ABC.86p"));
    EXPECT_EQ(LastNotice, Cause::NoSuchVariable);
}

// A directory stands where the first file would go: that is said and waits for a key, that
// variable is skipped without asking the calculator, and the getting goes on with the next.
TEST(Get, FileThatCannotBeCreatedIsSaidAndSkipped) {
    CalcSession c({X, Abc});
    std::filesystem::create_directory(c.PcDir() / "X.86n");
    c.Update();
    c.SelectAll();
    c.Get().Then([&] { EXPECT_EQ("Unable to create file", c.Text(24, 14, 21)); });
    c.session().Key('x');
    c.Update().Then([&] { EXPECT_EQ("ABC", c.Text(48, 10, 3)) << c.session().Text(); });
    c.Run();
    EXPECT_EQ(0u, c.calc().TimesGivenUp()) << "the link stayed in step";
    EXPECT_EQ((Names{"ABC.86p", "X.86n"}), c.PcFiles());
    EXPECT_EQ(VarFile({Abc}), c.Read("ABC.86p"));
    EXPECT_TRUE(std::filesystem::is_directory(c.PcDir() / "X.86n"));
}

// The disk fills up while the files are written: each is said, the old file stays and nothing
// is left beside it.
TEST(Get, AFileThatCannotBeWrittenIsSaid) {
    const Bytes old = VarFile({{0x00, "X", {9}}});
    CalcSession c({X, Abc});
    c.Write("X.86n", old);
    c.Update();
    c.SelectAll();
    c.Get().Then([&] { EXPECT_EQ("File Exists", c.Text(34, 10, 11)); });
    c.session().Enter().Then([&] { EXPECT_EQ("Unable to create file", c.Text(24, 14, 21)); });
    c.session().Key('x');
    c.Settle([&] { EXPECT_EQ("Unable to create file", c.Text(24, 14, 21)); });
    c.session().Key('x');
    c.Settle([] {});
    {
        testsupport::DiskFull full;
        c.Run();
    }
    EXPECT_EQ((Names{"X.86n"}), c.PcFiles());
    EXPECT_EQ(old, c.Read("X.86n"));
}

TEST(Get, SlashInNameStaysInTheDirectory) {
    Entry slashed{0x12, "A/B", {1, 2}};
    CalcSession c({slashed});
    GetAll(c);
    EXPECT_EQ((Names{"A_B.86p"}), c.PcFiles());
    EXPECT_EQ(VarFile({slashed}), c.Read("A_B.86p"));
}

// ReceiveFiles called on its own against a scripted calculator that holds ABC: the packets the
// PC sends, the pause it makes before each acknowledgement, and the notice it shows by the last.
TEST(GetWire, TheConversationOfOneVariable) {
    using testsupport::Concat;
    using testsupport::DataPacket;
    using testsupport::Header;
    using testsupport::ScriptedPeer;
    using Packets = std::vector<Bytes>;
    const Bytes req = {0x06, REQ, 0x07, 0x00, 0x03, 0x00, 0x12, 0x03, 'A', 'B', 'C', 0xDE, 0x00};
    const Bytes ack = {0x06, ACK, 0, 0}, cts = {0x06, CTS, 0, 0};
    const Bytes varHeader = {0x03, 0x00, 0x12, 0x03, 'A', 'B', 'C'};
    const ScriptedPeer::Packet held = Concat(Header(ACK), DataPacket(VAR, varHeader));
    const ScriptedPeer::Packet data = Concat(Header(ACK), DataPacket(DATA, Abc.data));
    ScriptedPeer::Packet damaged = data;
    damaged.back() ^= 1; // the checksum's high byte
    struct Case {
        const char *name;
        ScriptedPeer::Packet toRequest, toCts;
        Packets sent;
        const char *notice;
        bool file;
    } cases[] = {
        {"held", held, data, {req, ack, cts, ack}, "", true},
        {"damaged", held, damaged, {req, ack, cts, ack}, "damaged", false},
        {"refused",
         Concat(Header(ACK), DataPacket(EXIT, {0x01})),
         {},
         {req, ack},
         "no such variable",
         false},
    };
    constexpr int16_t Pause = 40;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        testsupport::TempDir dir;
        testsupport::WorkIn cwd{dir.Path()};
        testsupport::Session s;
        std::vector<uint64_t> arrivals; // of each packet the PC sends
        std::string notice;
        auto scripted = std::make_unique<ScriptedPeer>([&](const ScriptedPeer::Packet &packet) {
            arrivals.push_back(s.clock().Micros());
            notice = s.NoticeText();
            if (packet[1] == REQ) return k.toRequest;
            if (packet[1] == CTS) return k.toCts;
            return ScriptedPeer::Packet{};
        });
        ScriptedPeer &peer = *scripted;
        s.machine().ports.Attach(1, 0x378, std::move(scripted), "scripted calculator");
        Out = 0x378;
        In = 0x379;
        textmode(16);
        SetVars();
        snprintf(Remote[0].Name, 9, "ABC");
        Remote[0].NameLength = 3;
        Remote[0].Type = 0x12;
        Remote[0].DataSize = 3;
        Remote[0].Selected = 1;
        NumRemote = 1;
        TransDelay = Pause;
        ReceiveFiles();
        LoseVars();
        EXPECT_EQ(k.sent, peer.Packets());
        ASSERT_EQ(k.sent.size(), arrivals.size());
        // Each acknowledgement follows the packet before it after the pause, and little more.
        for (size_t i = 1; i < arrivals.size(); i++)
            if (k.sent[i] == ack) {
                EXPECT_GE(arrivals[i] - arrivals[i - 1], Pause * 1000u) << i;
                EXPECT_LT(arrivals[i] - arrivals[i - 1], Pause * 1000u + 20'000) << i;
            }
        EXPECT_EQ(k.notice, notice);
        EXPECT_EQ(k.file ? VarFile({Abc}) : Bytes{},
                  testsupport::ReadBytes(dir.Path() / "ABC.86p"));
        EXPECT_EQ(k.notice, s.NoticeText()) << "the notice outlasts the conversation";
        EXPECT_EQ(0, TimedOut);
    }
}

TEST(Get, NothingSelectedDrawsNothing) {
    CalcSession c({X});
    c.Update();
    c.Get().Then([&] { EXPECT_EQ(std::string::npos, c.session().Text().find("Getting")); });
    c.Run();
    EXPECT_TRUE(c.PcFiles().empty());
}

// Against a scripted calculator holding X, L1 and ABC, whose answers to X go wrong: after X
// times out, the next variable is a conversation of its own, unless the calculator did not answer
// at all.
TEST(GetWire, EachVariableIsItsOwnConversation) {
    using testsupport::Concat;
    using testsupport::DataPacket;
    using testsupport::Header;
    using testsupport::ScriptedPeer;
    const std::vector<Entry> held{X, L1, Abc};
    auto named = [&](const ScriptedPeer::Packet &req) {
        std::string name(req.begin() + 8, req.begin() + 8 + req[7]);
        return *std::find_if(held.begin(), held.end(), [&](auto &v) { return v.name == name; });
    };
    auto varHeader = [](const Entry &v) {
        Bytes header{uint8_t(v.data.size()), uint8_t(v.data.size() >> 8), v.type,
                     uint8_t(v.name.size())};
        header.insert(header.end(), v.name.begin(), v.name.end());
        return header;
    };
    struct Case {
        const char *name;
        bool answersX; // otherwise it says nothing to X at all
        Names asked, files;
    } cases[] = {
        {"X's data cut short", true, {"X", "L1", "ABC"}, {"ABC.86p", "L1.86l"}},
        {"no answer to X", false, {"X"}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        testsupport::TempDir dir;
        testsupport::WorkIn cwd{dir.Path()};
        testsupport::Session s;
        Names asked;
        Entry current;
        auto scripted = std::make_unique<ScriptedPeer>([&](const ScriptedPeer::Packet &packet) {
            if (packet[1] == REQ) {
                current = named(packet);
                asked.push_back(current.name);
            }
            if (current.name == "X" && !k.answersX) return ScriptedPeer::Packet{};
            if (packet[1] == REQ) return Concat(Header(ACK), DataPacket(VAR, varHeader(current)));
            if (packet[1] != CTS) return ScriptedPeer::Packet{};
            ScriptedPeer::Packet data = Concat(Header(ACK), DataPacket(DATA, current.data));
            if (current.name == "X") data[6] += 5; // more announced than comes
            return data;
        });
        s.machine().ports.Attach(1, 0x378, std::move(scripted), "scripted calculator");
        Out = 0x378;
        In = 0x379;
        textmode(16);
        SetVars();
        for (const Entry &v : held) {
            VarType &r = Remote[NumRemote++];
            snprintf(r.Name, 9, "%s", v.name.c_str());
            r.NameLength = uint8_t(v.name.size());
            r.Type = v.type;
            r.DataSize = uint16_t(v.data.size());
            r.Selected = 1;
        }
        s.Wait(1000); // no key comes to cancel
        ReceiveFiles();
        LoseVars();
        EXPECT_EQ(k.asked, asked);
        std::vector<std::string> files;
        for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(k.files, files);
        EXPECT_EQ(0, TimedOut);
    }
}

} // namespace
