// Putting a backup back, and pressing keys, against a scripted calculator: the backup file
// checked whole before anything is sent, the packets on the wire, a refusal, a user who never
// answers.
#include "console/console.h"
#include "parallel/calc.h"
#include "shell/main.h"
#include "state/state.h"
#include "tests/support/harness.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/test_files.h"
#include "tests/support/ti86_session.h"
#include "transfer/backup.h"
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using testsupport::Concat;
using testsupport::DataPacket;
using testsupport::Header;
using testsupport::ScriptedPeer;
using testsupport::Session;
using Bytes = std::vector<uint8_t>;
using Packet = ScriptedPeer::Packet;
namespace button = testsupport::button;

namespace {

// The sections of the backup the tests restore.
const testsupport::Sections Sections = {Bytes(20, 1), Bytes(300, 2), {}, Bytes(40, 4)};
// Must stay below Sections, because objects at namespace scope are initialised in the order they
// are written.
const Bytes Head = testsupport::BackupHead(Sections);

// Builds a fresh copy on each call, so a test can spoil its bytes without touching the next one.
Bytes BackupFile() {
    return testsupport::BackupFile(Sections);
}

// Holds a session inside a temporary directory. The member order matters: cwd needs dir to exist
// already, and both outlive the session, as members are destroyed in reverse. A test loads a
// backup first, then wires a peer and restores.
struct RestoreTest : ::testing::Test {
    testsupport::TempDir dir;
    testsupport::WorkIn cwd{dir.Path()};
    Session s;
    ScriptedPeer *peer = nullptr;

    RestoreTest() { textmode(16); }
    // The loaded sections sit in globals that outlive the fixture, so they are released here
    // before the next test loads its own.
    ~RestoreTest() override { FreeBackup(); }

    // Puts a scripted calculator on the port at 0x378 and points the program's port globals at it
    // by hand, since no start-up code runs here to set them.
    void Wire(ScriptedPeer::Answer answer) {
        auto scripted = std::make_unique<ScriptedPeer>(std::move(answer));
        // The pointer is taken before the move. The port owns the peer from then on, so peer is
        // valid only as long as it stays attached.
        peer = scripted.get();
        s.machine().ports.Attach(1, 0x378, std::move(scripted), "scripted calculator");
        Out = 0x378;
        In = 0x379;
    }

    // Reuses one file name, so each call overwrites the file of the call before.
    std::string Put(const Bytes &bytes) {
        testsupport::WriteBytes(dir.Path() / "b.86b", bytes);
        return (dir.Path() / "b.86b").string();
    }

    // Reduces the packets the PC sent to their command bytes, the second byte of each, for tests
    // where just the order counts.
    std::vector<uint8_t> Ids() const {
        std::vector<uint8_t> ids;
        for (const Packet &p : peer->Packets())
            ids.push_back(p[1]);
        return ids;
    }
};

// A calculator whose user agrees: ACK, CTS, then each section acknowledged.
Packet Agree(const Packet &packet) {
    // Both packets come in one reply: the PC answers the CTS with its own ACK, which falls through
    // to the empty answer below, and then starts on the data.
    if (packet[1] == VAR) return Concat(Header(ACK), Header(CTS));
    if (packet[1] == DATA) return Header(ACK);
    return {};
}

TEST_F(RestoreTest, AWholeBackupIsLoaded) {
    ASSERT_EQ(LoadBackup(Put(BackupFile()).c_str()), BackupCheck::Whole);
    EXPECT_EQ(Backup.Length[1], 300);
    EXPECT_EQ(BackupSection[2], nullptr);
    EXPECT_EQ(Bytes(BackupSection[3], BackupSection[3] + 40), Sections[3]);
    EXPECT_FALSE(BackupTrailing);
}

// As other tools read one: what follows its sum is no part of it, and is told of.
TEST_F(RestoreTest, BytesAfterTheSumAreIgnored) {
    Bytes file = BackupFile();
    file.insert(file.end(), {0, 0x1A, 7});
    ASSERT_EQ(LoadBackup(Put(file).c_str()), BackupCheck::Whole);
    EXPECT_TRUE(BackupTrailing);
    EXPECT_EQ(Bytes(BackupSection[3], BackupSection[3] + 40), Sections[3]);
    FreeBackup();
    EXPECT_FALSE(BackupTrailing);
}

TEST_F(RestoreTest, ABackupThatIsNotWholeIsRefusedWithItsReason) {
    struct Case {
        const char *what;
        std::function<void(Bytes &)> spoil;
        BackupCheck check;
    };
    const std::vector<Case> cases = {
        {"cut short", [](Bytes &b) { b.resize(b.size() - 3); }, BackupCheck::Short},
        {"only its start", [](Bytes &b) { b.resize(60); }, BackupCheck::Short},
        {"a byte changed", [](Bytes &b) { b[200] ^= 1; }, BackupCheck::BadSum},
        {"the sum changed", [](Bytes &b) { b.back() ^= 1; }, BackupCheck::BadSum},
        {"a section's length word", [](Bytes &b) { b[55 + 11] = 21; }, BackupCheck::BadLengths},
        {"another type", [](Bytes &b) { b[55 + 4] = 0x12; }, BackupCheck::NotBackup},
        {"another signature", [](Bytes &b) { b[3] = '3'; }, BackupCheck::NotBackup},
    };
    for (const Case &c : cases) {
        Bytes file = BackupFile();
        c.spoil(file);
        EXPECT_EQ(LoadBackup(Put(file).c_str()), c.check) << c.what;
    }
    EXPECT_EQ(LoadBackup((dir.Path() / "none.86b").c_str()), BackupCheck::Unreadable);
    EXPECT_STREQ(BackupProblem(BackupCheck::BadSum), "bad checksum");
}

TEST_F(RestoreTest, TheHeaderThenEachSectionGoOut) {
    ASSERT_EQ(LoadBackup(Put(BackupFile()).c_str()), BackupCheck::Whole);
    Wire(Agree);
    EXPECT_TRUE(RestoreBackup(1000, false));
    // The header packet carries nine bytes: the four section lengths as words, low byte first,
    // with the type byte after the first. Their sum is 134, or 0x86, and the four bytes in front
    // are not counted.
    Packet var = Concat(Packet{0x06, VAR, 9, 0}, Head);
    var.push_back(0x86); // 20 + 0x1D + 0x2C + 1 + 40
    var.push_back(0x00);
    Packet pcData = DataPacket(DATA, Sections[3]);
    // DataPacket puts the calculator's machine byte first, and the PC sends 0x06. The checksum
    // covers the data alone, so it still holds after this change.
    pcData[0] = 0x06;
    // Four sections give three data packets, as the empty one is skipped. The count is asserted
    // because the lines below index up to 4.
    ASSERT_EQ(peer->Packets().size(), 5u);
    EXPECT_EQ(peer->Packets()[0], var);
    EXPECT_EQ(peer->Packets()[1], (Packet{0x06, ACK, 0, 0}));
    EXPECT_EQ(peer->Packets()[4], pcData);
    EXPECT_EQ(Ids(), (Bytes{VAR, ACK, DATA, DATA, DATA}));
    EXPECT_EQ(TimedOut, 0);
}

// Every section went out, but the answer to one did not come: the last is a restore the
// calculator may have made (or not kept); an earlier one is none.
TEST_F(RestoreTest, TheLastAnswerLostIsNotAFailureToAnswer) {
    struct Case {
        size_t unanswered; // the data packet, from 0, that gets no ACK
        Cause cause;
    } cases[] = {{2, Cause::LastAnswerLost}, {1, Cause::NoAnswer}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unanswered);
        ASSERT_EQ(LoadBackup(Put(BackupFile()).c_str()), BackupCheck::Whole);
        size_t sections = 0;
        Wire([&](const Packet &packet) {
            if (packet[1] == DATA && sections++ == c.unanswered) return Packet{};
            return Agree(packet);
        });
        Outcome restored = RestoreBackup(1000, false);
        EXPECT_FALSE(restored);
        EXPECT_EQ(restored.cause, c.cause);
        EndLink(0);
        FreeBackup();
    }
}

// A section the calculator asks for again goes again; one it never takes whole ends the restore,
// named, and nothing after it goes out.
TEST_F(RestoreTest, ASectionTheCalculatorAsksForAgainGoesAgain) {
    ASSERT_EQ(LoadBackup(Put(BackupFile()).c_str()), BackupCheck::Whole);
    struct Case {
        int errs;
        bool restored;
        Bytes ids;
    } cases[] = {{1, true, {VAR, ACK, DATA, DATA, DATA, DATA}},
                 {MostResends + 1, false, {VAR, ACK, DATA, DATA, DATA, DATA, DATA}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.errs);
        int errs = c.errs;
        Wire([&](const Packet &packet) {
            bool user = packet[1] == DATA && packet.size() == 4 + 300 + 2;
            if (user && errs-- > 0) return Header(ERR);
            return Agree(packet);
        });
        LastNotice = Cause::None;
        Outcome outcome = RestoreBackup(1000, false);
        EXPECT_EQ(bool(outcome), c.restored);
        EXPECT_EQ(Ids(), c.ids);
        EXPECT_EQ(outcome.cause, c.restored ? Cause::None : Cause::Garbled);
    }
}

// The calculator's user says no: EXIT, which the PC acknowledges; nothing else goes out.
TEST_F(RestoreTest, ARefusalIsNamedAndNothingIsSent) {
    ASSERT_EQ(LoadBackup(Put(BackupFile()).c_str()), BackupCheck::Whole);
    Wire([](const Packet &packet) {
        return packet[1] == VAR ? Concat(Header(ACK), DataPacket(EXIT, {0x01})) : Packet{};
    });
    LastNotice = Cause::None;
    Outcome restored = RestoreBackup(1000, false);
    EXPECT_FALSE(restored);
    EXPECT_EQ(Ids(), (Bytes{VAR, ACK}));
    EXPECT_EQ(LastNotice, Cause::Refused);
    EXPECT_EQ(restored.cause, Cause::Refused);
    EXPECT_EQ(restored.code, 0x01) << "the calculator's own code";
}

// Nobody at the calculator: the wait ends when it is up, not at the first byte's time-out.
TEST_F(RestoreTest, AUserWhoNeverAnswersEndsTheWaitWhenItIsUp) {
    ASSERT_EQ(LoadBackup(Put(BackupFile()).c_str()), BackupCheck::Whole);
    Wire([](const Packet &packet) { return packet[1] == VAR ? Header(ACK) : Packet{}; });
    LastNotice = Cause::None;
    uint64_t start = s.clock().Micros();
    EXPECT_FALSE(RestoreBackup(10000, false));
    uint64_t waited = s.clock().Micros() - start;
    EXPECT_GE(waited, 9'900'000u);
    EXPECT_LT(waited, 10'200'000u);
    EXPECT_EQ(LastNotice, Cause::NoAnswer);
    EXPECT_EQ(Ids(), (Bytes{VAR}));
}

TEST_F(RestoreTest, AKeyEndsTheWaitWhenAsked) {
    ASSERT_EQ(LoadBackup(Put(BackupFile()).c_str()), BackupCheck::Whole);
    Wire([](const Packet &packet) { return packet[1] == VAR ? Header(ACK) : Packet{}; });
    s.machine().keyboard.Type('x', 0x2D);
    LastNotice = Cause::None;
    EXPECT_FALSE(RestoreBackup(0, true));
    EXPECT_EQ(LastNotice, Cause::None);
}

TEST_F(RestoreTest, AKeyGoesOutInTheLengthWordAndIsTakenAtItsSecondAck) {
    Wire([](const Packet &packet) {
        return packet[1] == CMD ? Concat(Header(ACK), Header(ACK)) : Packet{};
    });
    EXPECT_TRUE(PressKey(0x06));
    EXPECT_TRUE(PressKey(0xC7));
    // Each key is a bare four byte packet without data or checksum. 0xC7 has its top bit set, so a
    // sign-extended key would show as 0xFF in the last byte.
    EXPECT_EQ(peer->Received(), (Bytes{0x06, 0x87, 0x06, 0x00, 0x06, 0x87, 0xC7, 0x00}));
}

TEST_F(RestoreTest, AKeyTheCalculatorDoesNotTakeIsRefused) {
    Wire([](const Packet &packet) {
        return packet[1] == CMD ? Concat(Header(ACK), DataPacket(EXIT, {0x02})) : Packet{};
    });
    LastNotice = Cause::None;
    EXPECT_FALSE(PressKey(0x06));
    EXPECT_EQ(LastNotice, Cause::Refused);
    EXPECT_EQ(Ids(), (Bytes{CMD, ACK}));
}

} // namespace

// The window: a .86b selected in the PC pane and sent is restored once the question is
// answered; one that is not whole is refused with its reason before anything is sent.
struct WindowRestore : ::testing::Test {
    testsupport::CalcSession c{{}};

    // Selects the files in the PC pane and presses the send button. The asked check is added
    // before the answer, so it sees the dialog while it is still open.
    void SendAll(std::function<void(testsupport::Session &)> answer, std::function<void()> asked) {
        c.session().RightClick(button::LocalList).Click(button::Send).Wait(5).Then(asked);
        answer(c.session());
        c.Settle([] {});
        c.Run();
    }
};

TEST_F(WindowRestore, TheQuestionThenTheRestore) {
    c.Write("full.86b", BackupFile());
    SendAll([](testsupport::Session &s) { s.Enter(); },
            [&] {
                EXPECT_EQ(c.Text(24, 10, 18), "Restore the backup");
                EXPECT_EQ(c.Text(24, 11, 8), "full.86b");
                EXPECT_EQ(c.Text(24, 13, 20), "calculator's memory.");
            });
    EXPECT_EQ(c.calc().TakeEvents(), (std::vector<std::string>{"restored"}));
}

TEST_F(WindowRestore, CancelRestoresNothing) {
    c.Write("full.86b", BackupFile());
    SendAll([](testsupport::Session &s) { s.Esc(); }, [] {});
    EXPECT_EQ(c.calc().TakeEvents(), std::vector<std::string>{});
}

TEST_F(WindowRestore, ABackupThatIsNotWholeIsRefusedBeforeAnythingIsSent) {
    Bytes cut = BackupFile();
    cut[100] ^= 1;
    c.Write("bad.86b", cut);
    SendAll([](testsupport::Session &s) { s.Enter(); },
            [&] {
                EXPECT_EQ(c.Text(28, 11, 19), "Not a whole backup:");
                EXPECT_EQ(c.Text(28, 12, 7), "bad.86b");
                EXPECT_EQ(c.Text(28, 13, 12), "bad checksum");
            });
    EXPECT_EQ(c.calc().TakeEvents(), std::vector<std::string>{});
    EXPECT_EQ(c.calc().BytesMoved(), 0u);
}

// The same for a variable file that cannot be sent: the notice, and its name until a key; the
// next file goes.
TEST_F(WindowRestore, AFileThatCannotBeSentIsNamed) {
    std::string readme = "# Notes\n";
    c.Write("README.86p", Bytes(readme.begin(), readme.end()));
    c.Write("TWO.86s", testsupport::VarFile({testsupport::Str}));
    SendAll([](testsupport::Session &s) { s.Key('x'); },
            [&] {
                EXPECT_EQ(c.Text(24, 11, 26), "Not a TI-86 variable file:");
                EXPECT_EQ(c.Text(24, 12, 10), "README.86p");
                EXPECT_EQ(c.session().NoticeText(), "not a TI-86 variable file");
            });
    EXPECT_EQ(c.calc().TakeEvents(), std::vector<std::string>{"received STR"});
}
