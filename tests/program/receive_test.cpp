// What a calculator sends from its LINK menu, against a scripted calculator: the packets the PC
// answers with, the files that land, and what a damaged or silent calculator leaves behind.
#include "console/console.h"
#include "parallel/calc.h"
#include "shell/main.h"
#include "state/state.h"
#include "tests/support/harness.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/test_files.h"
#include "tests/support/ti86_session.h"
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using testsupport::Abc;
using testsupport::BackupFile;
using testsupport::BackupHead;
using testsupport::Concat;
using testsupport::DataPacket;
using testsupport::Entry;
using testsupport::Header;
using testsupport::L1;
using testsupport::ScriptedPeer;
using testsupport::Sections;
using testsupport::Session;
using testsupport::VarFile;
using testsupport::X;
using Bytes = std::vector<uint8_t>;
using Packet = ScriptedPeer::Packet;

namespace {

const Packet PcAck{0x06, ACK, 0, 0}, PcCts{0x06, CTS, 0, 0};
const Packet PcSkip{0x06, EXIT, 1, 0, ExitSkip, ExitSkip, 0};
const Packet PcStop{0x06, EXIT, 1, 0, ExitStop, ExitStop, 0};

Packet Offer(const Entry &entry) {
    Bytes head = {uint8_t(entry.data.size()), uint8_t(entry.data.size() >> 8), entry.type,
                  uint8_t(entry.name.size())};
    for (char c : entry.name)
        head.push_back(uint8_t(c));
    return DataPacket(VAR, head);
}

// A calculator's LINK → SEND, played from what it sends: each offer (a VAR) and, once cleared
// to send, its data packets, each sent when the last is acknowledged; EOT after the last
// variable (none after a backup). A SKIP moves on to the next offer, an EXIT stops it.
class Sender {
  public:
    struct Item {
        Packet offer;
        std::vector<Packet> data;
    };

    explicit Sender(std::vector<Item> items, bool backup = false)
        : items_(std::move(items)), backup_(backup) {}

    Packet First() {
        phase_ = Phase::Offered;
        return items_[0].offer;
    }

    Packet Answer(const Packet &packet) {
        if (packet[1] == CTS && phase_ == Phase::Offered) {
            phase_ = Phase::Sending;
            section_ = 1;
            return Concat(Header(ACK), items_[at_].data[0]);
        }
        if (packet[1] == ACK && phase_ == Phase::Sending) {
            if (section_ < items_[at_].data.size()) return items_[at_].data[section_++];
            return Next();
        }
        if (packet[1] == EXIT && phase_ == Phase::Offered) {
            if (packet[4] == ExitStop) {
                phase_ = Phase::Ended;
                return Header(ACK);
            }
            return Concat(Header(ACK), Next());
        }
        return {};
    }

  private:
    enum class Phase { Offered, Sending, Ended };

    Packet Next() {
        if (++at_ < items_.size()) {
            phase_ = Phase::Offered;
            return items_[at_].offer;
        }
        phase_ = Phase::Ended;
        return backup_ ? Packet{} : Header(EOT);
    }

    std::vector<Item> items_;
    bool backup_;
    Phase phase_ = Phase::Ended;
    size_t at_ = 0, section_ = 0;
};

Sender::Item Variable(const Entry &entry) {
    return {Offer(entry), {DataPacket(DATA, entry.data)}};
}

Sender::Item Backup(const Sections &sections) {
    Sender::Item item{DataPacket(VAR, BackupHead(sections)), {}};
    for (size_t s = 0; s < sections.size(); s++)
        if (s != 2 || !sections[s].empty()) item.data.push_back(DataPacket(DATA, sections[s]));
    return item;
}

struct ReceiveTest : ::testing::Test {
    testsupport::TempDir dir;
    testsupport::WorkIn cwd{dir.Path()};
    Session s;
    ScriptedPeer *peer = nullptr;
    std::unique_ptr<Sender> sender;

    ReceiveTest() {
        textmode(16);
        SetVars();
    }
    ~ReceiveTest() override { LoseVars(); }

    // The calculator begins to send; answer changes what it would answer.
    void Wire(std::vector<Sender::Item> items, bool backup = false,
              std::function<Packet(const Packet &)> answer = nullptr) {
        sender = std::make_unique<Sender>(std::move(items), backup);
        if (!answer) answer = [this](const Packet &p) { return sender->Answer(p); };
        auto scripted = std::make_unique<ScriptedPeer>(answer);
        peer = scripted.get();
        s.machine().ports.Attach(1, 0x378, std::move(scripted), "scripted calculator");
        Out = 0x378;
        In = 0x379;
        peer->Start(sender->First());
    }

    void Answer(char key) { s.machine().keyboard.Type(uint8_t(key), 0); }

    Bytes Read(const std::string &name) const { return testsupport::ReadBytes(dir.Path() / name); }
    void Write(const std::string &name, const Bytes &bytes) const {
        testsupport::WriteBytes(dir.Path() / name, bytes);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ReceiveTest, OneVariableLandsInItsFileAndThePcAnswersInStep) {
    Wire({Variable(X)});
    EXPECT_TRUE(TakeSent(false));
    EXPECT_EQ(Read("X.86n"), VarFile({X}));
    EXPECT_EQ(peer->Packets(), (std::vector<Packet>{PcAck, PcCts, PcAck, PcAck}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"X.86n"}));
    EXPECT_EQ(TimedOut, 0);
}

TEST_F(ReceiveTest, SeveralVariablesEachLandInTheirOwnFile) {
    Wire({Variable(X), Variable(L1), Variable(Abc)});
    EXPECT_TRUE(TakeSent(false));
    EXPECT_EQ(Read("X.86n"), VarFile({X}));
    EXPECT_EQ(Read("L1.86l"), VarFile({L1}));
    EXPECT_EQ(Read("ABC.86p"), VarFile({Abc}));
    EXPECT_EQ(peer->Packets().size(), 3u * 3 + 1);
}

// The existing question: Esc skips the one offered, and the calculator goes on with the next.
TEST_F(ReceiveTest, EscAtTheQuestionSkipsThatVariableOnly) {
    Write("X.86n", {1, 2, 3});
    Answer('\x1b');
    Wire({Variable(X), Variable(Abc)});
    EXPECT_TRUE(TakeSent(false));
    EXPECT_EQ(Read("X.86n"), (Bytes{1, 2, 3}));
    EXPECT_EQ(Read("ABC.86p"), VarFile({Abc}));
    EXPECT_EQ(peer->Packets(), (std::vector<Packet>{PcAck, PcSkip, PcAck, PcCts, PcAck, PcAck}));
}

TEST_F(ReceiveTest, EnterAtTheQuestionReplacesTheFile) {
    Write("X.86n", {1, 2, 3});
    Answer('\r');
    Wire({Variable(X)});
    EXPECT_TRUE(TakeSent(false));
    EXPECT_EQ(Read("X.86n"), VarFile({X}));
}

// A key pressed while the calculator sends stops it at its next offer: EXIT 01, acknowledged.
TEST_F(ReceiveTest, AKeyStopsTheCalculatorBetweenVariables) {
    Answer('x');
    Wire({Variable(X), Variable(Abc)});
    EXPECT_FALSE(TakeSent(true));
    EXPECT_EQ(peer->Packets(), (std::vector<Packet>{PcAck, PcStop}));
    EXPECT_EQ(Files(), (std::vector<std::string>{}));
}

TEST_F(ReceiveTest, ABackupLandsInTheBackupFileLayout) {
    const Sections sections = {Bytes(20, 1), Bytes(300, 2), {}, Bytes(40, 4)};
    Wire({Backup(sections)}, true);
    EXPECT_TRUE(TakeSent(false));
    EXPECT_EQ(Read("backup.86b"), BackupFile(sections));
    // CTS, then an acknowledgement for each of the three sections; no EOT follows.
    EXPECT_EQ(peer->Packets(), (std::vector<Packet>{PcAck, PcCts, PcAck, PcAck, PcAck}));
}

TEST_F(ReceiveTest, ABackupWithMemoryBeyond64KbKeepsItsThirdSection) {
    const Sections sections = {Bytes(20, 1), Bytes(300, 2), Bytes(5, 3), Bytes(40, 4)};
    Wire({Backup(sections)}, true);
    EXPECT_TRUE(TakeSent(false));
    EXPECT_EQ(Read("backup.86b"), BackupFile(sections));
}

// A damaged packet ends the calculator's sending with EXIT in place of the acknowledgement; no
// file, not even a half-written one, is left.
TEST_F(ReceiveTest, DamagedDataLeavesNoFileAndStopsTheCalculator) {
    Sender::Item damaged = Variable(X);
    damaged.data[0][6] ^= 0xFF;
    Wire({damaged, Variable(Abc)});
    EXPECT_FALSE(TakeSent(false));
    EXPECT_EQ(Files(), (std::vector<std::string>{}));
    EXPECT_EQ(peer->Packets(), (std::vector<Packet>{PcAck, PcCts, PcStop}));
    EXPECT_EQ(LastNotice, Cause::Damaged);
}

TEST_F(ReceiveTest, ADamagedBackupSectionLeavesNoFile) {
    Sender::Item damaged = Backup({Bytes(20, 1), Bytes(300, 2), {}, Bytes(40, 4)});
    damaged.data[1][100] ^= 0xFF;
    Wire({damaged}, true);
    EXPECT_FALSE(TakeSent(false));
    EXPECT_EQ(Files(), (std::vector<std::string>{}));
    EXPECT_EQ(peer->Packets().back(), PcStop);
}

// A section whose length is not the one the header announced cannot be laid out in the file.
TEST_F(ReceiveTest, ASectionOfAnotherLengthThanAnnouncedLeavesNoFile) {
    Sender::Item wrong = Backup({Bytes(20, 1), Bytes(300, 2), {}, Bytes(40, 4)});
    wrong.data[2] = DataPacket(DATA, Bytes(41, 4));
    Wire({wrong}, true);
    EXPECT_FALSE(TakeSent(false));
    EXPECT_EQ(Files(), (std::vector<std::string>{}));
}

TEST_F(ReceiveTest, ACalculatorGoneSilentLeavesNoFile) {
    Sender::Item cut = Variable(Abc);
    cut.data[0].resize(6);
    Wire({cut});
    EXPECT_FALSE(TakeSent(false));
    EXPECT_EQ(Files(), (std::vector<std::string>{}));
    EXPECT_EQ(TimedOut, 1);
}

// An offer with no name, or a longer one than a calculator's, is no variable to write.
TEST_F(ReceiveTest, AnImpossibleOfferIsNotTaken) {
    const Bytes noName = {3, 0, 0x12, 0};
    const Bytes tooLong = {3, 0, 0x12, 9, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
    for (const Bytes *head : {&noName, &tooLong}) {
        Wire({{DataPacket(VAR, *head), {DataPacket(DATA, {1, 2, 3})}}});
        EXPECT_FALSE(TakeSent(false));
        EXPECT_EQ(peer->Packets(), (std::vector<Packet>{PcStop}));
        EXPECT_EQ(Files(), (std::vector<std::string>{}));
    }
}

// A file that cannot be written stops the calculator before it sends the data, and says so.
TEST_F(ReceiveTest, AFileThatCannotBeWrittenStopsTheCalculator) {
    std::filesystem::create_directory(dir.Path() / "X.86n");
    Answer('\r'); // closes the notice
    Wire({Variable(X), Variable(Abc)});
    EXPECT_FALSE(TakeSent(false));
    EXPECT_EQ(peer->Packets(), (std::vector<Packet>{PcAck, PcStop}));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "ABC.86p"));
}

} // namespace

// The window: the calculator begins to send while the main screen waits for the user.
struct ReceiveWindowTest : ::testing::Test {
    testsupport::TempDir dir;
    testsupport::WorkIn cwd{dir.Path()};
    Session s;
    ScriptedPeer *peer = nullptr;
    Sender sender{{Variable(X), Variable(Abc)}};

    ReceiveWindowTest() {
        auto scripted =
            std::make_unique<ScriptedPeer>([this](const Packet &p) { return sender.Answer(p); });
        peer = scripted.get();
        s.machine().ports.Attach(1, 0x378, std::move(scripted), "scripted calculator");
    }

    // Beside the PC pane: the middle and the calculator pane, which a receive leaves as they were.
    std::string Still() const {
        std::string text;
        for (int row = 3; row <= 22; row++)
            text += s.Text(33, row, 47);
        return text;
    }
};

TEST_F(ReceiveWindowTest, WhatTheCalculatorSendsShowsInThePcPane) {
    std::string before;
    s.Wait(2)
        .Then([&] {
            before = Still();
            EXPECT_EQ(s.Text().find("ABC.86p"), std::string::npos);
            peer->Start(sender.First());
        })
        .Wait(20)
        .Then([&] {
            EXPECT_EQ(testsupport::ReadBytes(dir.Path() / "X.86n"), VarFile({X}));
            EXPECT_EQ(testsupport::ReadBytes(dir.Path() / "ABC.86p"), VarFile({Abc}));
            EXPECT_NE(s.Text().find("ABC.86p"), std::string::npos) << s.Text();
            EXPECT_NE(s.Text().find("X.86n"), std::string::npos);
            EXPECT_EQ(Still(), before);
            EXPECT_EQ(s.NoticeText(), "");
        });
    s.Run(dir.Program());
}

// A name that exists asks the overwrite question; Esc skips that one, and the dialog goes.
TEST_F(ReceiveWindowTest, AFileThatExistsIsAskedAbout) {
    testsupport::WriteBytes(dir.Path() / "X.86n", {1, 2, 3});
    std::string before;
    s.Wait(2)
        .Then([&] {
            before = Still();
            peer->Start(sender.First());
        })
        .Wait(5)
        .Then([&] {
            EXPECT_EQ(s.Text(34, 10, 11), "File Exists");
            EXPECT_EQ(s.Text(27, 14, 13), "[Esc] to Skip");
        })
        .Esc()
        .Wait(20)
        .Then([&] {
            EXPECT_EQ(testsupport::ReadBytes(dir.Path() / "X.86n"), (Bytes{1, 2, 3}));
            EXPECT_EQ(testsupport::ReadBytes(dir.Path() / "ABC.86p"), VarFile({Abc}));
            EXPECT_NE(s.Text().find("ABC.86p"), std::string::npos);
            EXPECT_EQ(Still(), before);
        });
    s.Run(dir.Program());
}

// The same against the virtual TI-86, its user choosing LINK, SEND and then SEND BCKUP.
TEST(ReceiveWindow, TheVirtualCalculatorsSendAndBackupLandWhileTheScreenWaits) {
    testsupport::CalcSession c({X, Abc});
    c.session()
        .Wait(2)
        .Then([&] {
            ASSERT_TRUE(c.calc().SendVariables({"X", "ABC"}));
        })
        .Wait(20)
        .Then([&] {
            EXPECT_EQ(c.PcFiles(), (std::vector<std::string>{"ABC.86p", "X.86n"}));
            EXPECT_NE(c.session().Text().find("X.86n"), std::string::npos);
            c.calc().SendBackup();
        })
        .Wait(20)
        .Then([&] {
            EXPECT_EQ(c.PcFiles(), (std::vector<std::string>{"ABC.86p", "X.86n", "backup.86b"}));
            EXPECT_NE(c.session().Text().find("backup.86b"), std::string::npos);
            EXPECT_EQ(c.calc().TakeEvents(),
                      (std::vector<std::string>{"sent X", "sent ABC", "sent backup"}));
        });
    c.Run();
    EXPECT_EQ(c.Read("X.86n"), VarFile({X}));
}

// The calculator waits while the window's user thinks over the question, as a real one waits
// for a receiving calculator's user.
TEST(ReceiveWindow, AnAnswerThatTakesItsTimeStillLands) {
    testsupport::CalcSession c({X});
    c.Write("X.86n", {1, 2, 3});
    c.session()
        .Wait(2)
        .Then([&] { ASSERT_TRUE(c.calc().SendVariables({"X"})); })
        .Wait(100) // some 5 s
        .Enter()
        .Wait(20)
        .Then([&] {
            EXPECT_EQ(c.Read("X.86n"), VarFile({X}));
            EXPECT_EQ(c.session().NoticeText(), "");
        });
    c.Run();
}

// A line that reads low from the start (a port with no cable, whose status bits float low) is
// no calculator beginning to send: the window waits on as before, with no notice.
TEST(ReceiveWindow, LinesLowFromTheStartStartNothing) {
    struct Stuck : pc::ParallelPort {
        void WriteData(uint8_t value) override { writes += value != 3; }
        uint8_t ReadStatus() override { return 0; }
        void WriteControl(uint8_t) override {}
        int writes = 0;
    };
    testsupport::TempDir dir;
    testsupport::WorkIn cwd{dir.Path()};
    Session s;
    auto stuck = std::make_unique<Stuck>();
    Stuck *port = stuck.get();
    s.machine().ports.Attach(1, 0x378, std::move(stuck), "a port with no cable");
    s.Wait(100).Then([&] {
        EXPECT_EQ(s.NoticeText(), "");
        EXPECT_EQ(port->writes, 0);
    });
    s.Run(dir.Program());
}
