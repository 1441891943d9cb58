// The calculator's own transfers end to end: the program's conversations through its line
// driver against the virtual TI-86 on LPT1. What the calculator sends lands in files, a backup
// goes back and comes again byte for byte, keys arrive in order; a damaged or silent
// calculator leaves no file, fails honestly, and the next try works.
#include "cables/virtual_ti86.h"
#include "parallel/calc.h"
#include "state/front_end.h"
#include "state/state.h"
#include "tests/support/disk_full.h"
#include "tests/support/link_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "tests/support/ti86_session.h"
#include "ti86/keys.h"
#include "transfer/backup.h"
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using cables::VirtualTi86;
using testsupport::Abc;
using testsupport::Entry;
using testsupport::Str;
using testsupport::VarFile;
using testsupport::X;
using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

fs::path Made(const fs::path &folder) {
    fs::create_directories(folder);
    return folder;
}

struct OwnTransfers : ::testing::Test {
    testsupport::TempDir dir;
    testsupport::WorkIn cwd{Made(dir.Path() / "pc")};
    testsupport::LinkRig rig;
    VirtualTi86 *calc = nullptr;

    OwnTransfers() { Attach("calc", {X, Abc, Str}); }

    // A calculator holding just these variables, its memory in folder.
    void Attach(const std::string &folder, const std::vector<Entry> &variables) {
        auto ti86 = testsupport::CalculatorHolding(rig.clock, dir.Path() / folder, variables);
        calc = ti86.get();
        rig.machine.ports.Attach(1, testsupport::LinkRig::Lpt1, std::move(ti86), "virtual TI-86");
        Out = testsupport::LinkRig::Lpt1;
        In = Out + 1;
    }

    // What the calculator has begun to send, taken as the window takes it, the link then ended.
    bool Take() {
        LastNotice = Cause::None;
        EXPECT_EQ(AwaitCalc(1000, false), Waited::Begun);
        bool ended = bool(TakeSent(false));
        EndLink(0);
        return ended;
    }

    Names PcFiles() const {
        Names names;
        for (const auto &entry : fs::directory_iterator(dir.Path() / "pc"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    Bytes Read(const std::string &name) const {
        return testsupport::ReadBytes(dir.Path() / "pc" / name);
    }
    void Answer(char key) { rig.machine.keyboard.Type(uint8_t(key), 0); }

    // Receives the calculator's backup into name (moved aside from backup.86b).
    Bytes ReceiveBackup() {
        calc->SendBackup();
        EXPECT_TRUE(Take());
        Bytes bytes = Read("backup.86b");
        fs::remove(dir.Path() / "pc" / "backup.86b");
        return bytes;
    }

    // Restores backup; while it goes, with the calculator's files held to diskRoom bytes if
    // that is given.
    bool Restore(const Bytes &backup, std::optional<rlim_t> diskRoom = std::nullopt) {
        testsupport::WriteBytes(dir.Path() / "restore.86b", backup);
        EXPECT_EQ(LoadBackup((dir.Path() / "restore.86b").c_str()), BackupCheck::Whole);
        LastNotice = Cause::None;
        std::optional<testsupport::DiskFull> full;
        if (diskRoom) full.emplace(*diskRoom);
        bool restored = bool(RestoreBackup(5000, false));
        full.reset();
        FreeBackup();
        EndLink(0);
        return restored;
    }
};

TEST_F(OwnTransfers, OneVariable) {
    ASSERT_TRUE(calc->SendVariables({"ABC"}));
    EXPECT_TRUE(Take());
    EXPECT_EQ(PcFiles(), (Names{"ABC.86p"}));
    EXPECT_EQ(Read("ABC.86p"), VarFile({Abc}));
    EXPECT_EQ(calc->TakeEvents(), (Names{"sent ABC"}));
}

TEST_F(OwnTransfers, SeveralVariables) {
    ASSERT_TRUE(calc->SendVariables({"X", "ABC", "STR"}));
    EXPECT_TRUE(Take());
    EXPECT_EQ(PcFiles(), (Names{"ABC.86p", "STR.86s", "X.86n"}));
    EXPECT_EQ(Read("X.86n"), VarFile({X}));
    EXPECT_EQ(Read("STR.86s"), VarFile({Str}));
}

// Esc at the question skips X; the calculator goes on with the next.
TEST_F(OwnTransfers, ASkip) {
    testsupport::WriteBytes(dir.Path() / "pc" / "X.86n", {9});
    Answer('\x1b');
    ASSERT_TRUE(calc->SendVariables({"X", "ABC"}));
    EXPECT_TRUE(Take());
    EXPECT_EQ(Read("X.86n"), Bytes{9});
    EXPECT_EQ(Read("ABC.86p"), VarFile({Abc}));
}

// What became of each offer, in the outcome and to the front end as it landed: skipped by the
// user's choice at the question, skipped because a front end keeps what exists, or written.
TEST_F(OwnTransfers, EachOfferHasItsOutcome) {
    struct Told : FrontEnd {
        std::vector<Item> items;
        void Landed(const Item &item) override { items.push_back(item); }
    };
    struct Keeping : Told {
        Naming NameOffer(const VarType &var, char *name, size_t size) override {
            snprintf(name, size, "%s.86%c", var.Name, var.Type == 0x12 ? 'p' : 'n');
            return testsupport::ReadBytes(name).empty() ? Naming::Named : Naming::Skipped;
        }
    };
    testsupport::WriteBytes(dir.Path() / "pc" / "X.86n", {9});
    for (bool user : {true, false}) {
        SCOPED_TRACE(user ? "the user answers" : "the front end keeps");
        Told asks;
        Keeping keeps;
        Told &front = user ? asks : keeps;
        UseFrontEnd(front);
        if (user) Answer('\x1b');
        fs::remove(dir.Path() / "pc" / "ABC.86p");
        ASSERT_TRUE(calc->SendVariables({"X", "ABC"}));
        ASSERT_EQ(AwaitCalc(1000, false), Waited::Begun);
        Outcome taken = TakeSent(false);
        EndLink(0);
        ResetState();
        EXPECT_TRUE(taken);
        ASSERT_EQ(taken.items.size(), 2u);
        EXPECT_EQ(taken.items[0].name, "X");
        EXPECT_EQ(taken.items[0].result, Result::Skipped);
        EXPECT_EQ(taken.items[0].skip, user ? Skip::UsersChoice : Skip::Exists);
        EXPECT_EQ(taken.items[1].name, "ABC");
        EXPECT_EQ(taken.items[1].result, Result::Written);
        EXPECT_EQ(taken.items[1].path, "ABC.86p");
        EXPECT_EQ(front.items.size(), 2u) << "each told as it landed";
        EXPECT_EQ(Read("X.86n"), Bytes{9});
    }
}

// A key pressed while it sends stops the calculator at its next variable.
TEST_F(OwnTransfers, AnExit) {
    ASSERT_TRUE(calc->SendVariables({"X", "ABC"}));
    Answer('x');
    LastNotice = Cause::None;
    ASSERT_EQ(AwaitCalc(1000, false), Waited::Begun);
    EXPECT_FALSE(TakeSent(true));
    EndLink(0);
    EXPECT_EQ(PcFiles(), Names{});
    // Stopped, it takes the PC's requests again.
    ASSERT_TRUE(calc->SendVariables({"STR"}));
    EXPECT_TRUE(Take());
    EXPECT_EQ(PcFiles(), Names{"STR.86s"});
}

TEST_F(OwnTransfers, ABackupGoesBackAndComesAgainByteForByte) {
    Bytes first = ReceiveBackup();
    ASSERT_GT(first.size(), 57u);
    EXPECT_EQ(first, ReceiveBackup()); // the same backup, the same file
    Attach("fresh", {});
    ASSERT_TRUE(Restore(first));
    EXPECT_EQ(calc->TakeEvents(), (Names{"restored"}));
    ASSERT_NE(calc->Find("ABC"), nullptr);
    EXPECT_EQ(calc->Find("ABC")->data, Abc.data);
    EXPECT_EQ(ReceiveBackup(), first);
}

TEST_F(OwnTransfers, ARefusedRestoreChangesNothing) {
    Bytes backup = ReceiveBackup();
    Attach("other", {Str});
    calc->RefuseNextRestore();
    EXPECT_FALSE(Restore(backup));
    EXPECT_EQ(LastNotice, Cause::Refused);
    EXPECT_EQ(calc->Find("ABC"), nullptr);
    ASSERT_NE(calc->Find("STR"), nullptr);
    EXPECT_TRUE(Restore(backup)); // the next is agreed to
    EXPECT_NE(calc->Find("ABC"), nullptr);
}

// A restore the calculator's folder cannot take fails honestly, and the calculator's old
// memory is all there after a restart.
TEST_F(OwnTransfers, ARestoreThatDoesNotFitFailsAndKeepsTheOldMemory) {
    Attach("big", {{0x12, "BIG", Bytes(5000, 9)}});
    Bytes backup = ReceiveBackup();
    Attach("calc", {X, Abc, Str});
    EXPECT_FALSE(Restore(backup, 4096));
    EXPECT_EQ(LastNotice, Cause::NoAnswer);
    EXPECT_EQ(calc->TakeEvents(), Names{});
    VirtualTi86 again(rig.clock, (dir.Path() / "calc").string());
    EXPECT_EQ(again.Variables().size(), 3u);
    for (const Entry &v : {X, Abc, Str}) {
        ASSERT_NE(again.Find(v.name), nullptr) << v.name;
        EXPECT_EQ(again.Find(v.name)->data, v.data);
    }
    EXPECT_EQ(again.Find("BIG"), nullptr);
}

TEST_F(OwnTransfers, KeysArriveInTheOrderSent) {
    const Names keys = {"QUIT", "CLEAR", "A", "b", "7", "F1", "ENTER"};
    std::vector<uint16_t> codes;
    for (const std::string &key : keys) {
        codes.push_back(*ti86::KeyCode(key));
        EXPECT_TRUE(PressKey(codes.back())) << key;
    }
    EXPECT_EQ(calc->KeysTaken(), codes);
    EXPECT_EQ(TimedOut, 0);
}

// Under each fault: no file, not even a hidden half-written one; an honest failure; and once the
// fault is gone the next send lands.
TEST_F(OwnTransfers, AFaultLeavesNoFileAndTheNextTryWorks) {
    struct Case {
        const char *what;
        ti86::Faults faults;
    };
    const std::vector<Case> cases = {
        {"a data byte corrupt", {.corruptByte = 11 + 4 + 4 + 1}},
        {"the header corrupt", {.corruptByte = 6}},
        {"silent in the data", {.stopAfterBytes = 11 + 4 + 4 + 4 + 2}},
        {"silent at once", {.stopAfterBytes = 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        calc->SetFaults(c.faults);
        ASSERT_TRUE(calc->SendVariables({"ABC"}));
        EXPECT_FALSE(Take());
        EXPECT_NE(LastNotice, Cause::None);
        EXPECT_EQ(PcFiles(), Names{});
        calc->SetFaults({});
        ASSERT_TRUE(calc->SendVariables({"ABC"}));
        EXPECT_TRUE(Take());
        EXPECT_EQ(Read("ABC.86p"), VarFile({Abc}));
        fs::remove(dir.Path() / "pc" / "ABC.86p");
    }
}

TEST_F(OwnTransfers, AFaultInABackupLeavesNoFile) {
    Bytes whole = ReceiveBackup();
    size_t middle = whole.size() / 2; // of the bytes the calculator sends, near enough
    for (const ti86::Faults &faults :
         {ti86::Faults{.corruptByte = middle}, ti86::Faults{.stopAfterBytes = middle}}) {
        calc->SetFaults(faults);
        calc->SendBackup();
        EXPECT_FALSE(Take());
        EXPECT_EQ(PcFiles(), Names{});
        calc->SetFaults({});
    }
    EXPECT_EQ(ReceiveBackup(), whole);
}

// A key the calculator never answers fails honestly, and the next is taken.
TEST_F(OwnTransfers, ASilentCalculatorFailsAKeyAndTheNextIsTaken) {
    calc->SetFaults({.stopAfterBytes = 4});
    LastNotice = Cause::None;
    EXPECT_FALSE(PressKey(*ti86::KeyCode("ENTER")));
    EndLink(0);
    EXPECT_EQ(LastNotice, Cause::NoAnswer);
    calc->SetFaults({});
    EXPECT_TRUE(PressKey(*ti86::KeyCode("ENTER")));
    EXPECT_EQ(calc->KeysTaken().size(), 1u);
}

} // namespace
