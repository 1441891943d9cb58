// The virtual TI-86's side of what its LINK menu starts (SEND, SEND BCKUP), of what it takes in
// besides silent requests (a receive-mode send, a restore) and of remote keys, byte for byte, to
// a PC driving the cable itself.
#include "cables/virtual_ti86.h"
#include "tests/support/disk_full.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wire_pc.h"
#include "ti86/backup.h"
#include "ti86/keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using cables::VirtualTi86;
using testsupport::Bytes;
using testsupport::CalcAck;
using testsupport::CalcPacket;
using testsupport::PcPacket;
using testsupport::PcVarHeader;
using ti86::Variable;

namespace {

Bytes Calc(uint8_t command) {
    return {0x86, command, 0x00, 0x00};
}
const Bytes CalcCts{0x86, 0x09, 0x0C, 0x00}; // as a real TI-86's CTS carries 0C 00
Bytes Pc(uint8_t command, uint16_t length = 0) {
    return {0x06, command, uint8_t(length), uint8_t(length >> 8)};
}
Bytes PcExit(uint8_t reason) {
    return PcPacket(0x36, {reason});
}
// A header as the calculator sends it with its own send: size, type, name length, name.
Bytes CalcHeader(const Variable &variable) {
    return PcVarHeader(uint16_t(variable.data.size()), variable.type, variable.name);
}

std::string UsedFolder(const std::filesystem::path &folder) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "lcd.bin", std::ios::binary) << std::string(ti86::LcdBytes, '\0');
    return folder.string();
}

const Variable Abc{0x12, "ABC", {0x01, 0x00, 0x41}};
const Variable X{0x00, "X", Bytes(10, 7)};
const Variable Str{0x0C, "STR", {0x02, 0x00, 'O', 'K'}};

// A virtual TI-86 and the PC on its cable.
struct Wire {
    explicit Wire(const std::filesystem::path &folder) : calc(clock, folder.string()) {}
    pc::VirtualClock clock;
    VirtualTi86 calc;
    testsupport::WirePc pc{calc, clock};
    // The same PC, waiting far less than the calculator's give-up time for what may not come.
    testsupport::WirePc quick{calc, clock, 50'000};

    // The PC's side of one variable the calculator sends on its own, taken whole.
    void TakeVariable(const Variable &variable) {
        EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x06, CalcHeader(variable)));
        ASSERT_TRUE(pc.Send(Pc(0x56)));
        ASSERT_TRUE(pc.Send(Pc(0x09)));
        EXPECT_EQ(pc.ReceivePacket(), CalcAck(0));
        EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x15, variable.data));
        ASSERT_TRUE(pc.Send(Pc(0x56)));
    }
    void ExpectEnd() {
        EXPECT_EQ(pc.ReceivePacket(), Calc(0x92));
        ASSERT_TRUE(pc.Send(Pc(0x56)));
        EXPECT_EQ(quick.ReceiveByte(), std::nullopt);
    }
    // The PC's side of a backup the calculator sends: its header's bytes, then each section.
    std::vector<Bytes> TakeBackup() {
        Bytes header = pc.ReceivePacket();
        if (header.size() != 4 + 9 + 2 || header[1] != 0x06) return {};
        std::vector<Bytes> taken{Bytes(header.begin() + 4, header.begin() + 13)};
        pc.Send(Pc(0x56));
        pc.Send(Pc(0x09));
        EXPECT_EQ(pc.ReceivePacket(), CalcAck(0));
        size_t sections = (header[9] | header[10] << 8) ? 4 : 3;
        for (size_t i = 0; i < sections; i++) {
            Bytes data = pc.ReceivePacket();
            if (data.size() < 6) return {};
            taken.emplace_back(data.begin() + 4, data.end() - 2);
            pc.Send(Pc(0x56));
        }
        EXPECT_EQ(quick.ReceiveByte(), std::nullopt) << "no EOT after a backup";
        return taken;
    }
    // The PC's side of a restore: the header, the user's consent, then each section.
    bool Restore(const ti86::Backup &backup) {
        pc.Send(PcPacket(0x06, backup.Header()));
        EXPECT_EQ(pc.ReceivePacket(), CalcAck(9));
        Bytes answer = pc.ReceivePacket();
        if (answer != CalcCts) {
            EXPECT_EQ(answer, CalcPacket(0x36, {0x01}));
            pc.Send(Pc(0x56));
            return false;
        }
        pc.Send(Pc(0x56));
        for (const Bytes &section : backup.Sent()) {
            pc.Send(PcPacket(0x15, section));
            EXPECT_EQ(pc.ReceivePacket(), CalcAck(uint16_t(section.size())));
        }
        EXPECT_EQ(quick.ReceiveByte(), std::nullopt);
        return true;
    }
};

ti86::Backup FromTaken(const std::vector<Bytes> &taken) {
    ti86::Backup backup;
    backup.sections = {taken[1], taken[2], {}, taken.back()};
    if (taken.size() == 5) backup.sections[2] = taken[3];
    return backup;
}

struct Folders {
    testsupport::TempDir dir;
};

// A calculator holding ABC, X and STR.
class OwnTransfers : public ::testing::Test, protected Folders, public Wire {
  protected:
    OwnTransfers() : Wire(UsedFolder(dir.Path() / "calc")) {
        calc.Put(Abc);
        calc.Put(X);
        calc.Put(Str);
    }
};

TEST_F(OwnTransfers, SendsChosenVariablesInTurnThenEot) {
    ASSERT_TRUE(calc.SendVariables({"STR", "ABC"}));
    TakeVariable(Str);
    TakeVariable(Abc);
    ExpectEnd();
    EXPECT_EQ(calc.TakeEvents(), (std::vector<std::string>{"sent STR", "sent ABC"}));
    EXPECT_EQ(calc.TakeEvents(), std::vector<std::string>{});
}

TEST_F(OwnTransfers, NothingStartsWhenANameIsNotInItsMemory) {
    EXPECT_FALSE(calc.SendVariables({"ABC", "NOPE"}));
    EXPECT_FALSE(calc.SendVariables({}));
    EXPECT_EQ(quick.ReceiveByte(), std::nullopt);
}

TEST_F(OwnTransfers, ASkipPassesOverOneVariableAndAnExitStopsAll) {
    ASSERT_TRUE(calc.SendVariables({"STR", "ABC", "X"}));
    EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x06, CalcHeader(Str)));
    ASSERT_TRUE(pc.Send(Pc(0x56)));
    ASSERT_TRUE(pc.Send(PcExit(0x02)));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(1));
    TakeVariable(Abc);
    EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x06, CalcHeader(X)));
    ASSERT_TRUE(pc.Send(Pc(0x56)));
    ASSERT_TRUE(pc.Send(PcExit(0x01)));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(1));
    EXPECT_EQ(quick.ReceiveByte(), std::nullopt); // no EOT: it stopped
    EXPECT_EQ(calc.TakeEvents(),
              (std::vector<std::string>{"skipped STR", "sent ABC", "not taken X (stopped)"}));
}

// A request in its place ends its own send, which says so, and is answered.
TEST_F(OwnTransfers, ARequestInterruptsItsOwnSend) {
    ASSERT_TRUE(calc.SendVariables({"ABC", "X"}));
    EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x06, CalcHeader(Abc)));
    ASSERT_TRUE(pc.Send(Pc(0x6D)));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(0));
    EXPECT_EQ(calc.TakeEvents(), (std::vector<std::string>{"not taken ABC (interrupted)",
                                                           "not taken X (interrupted)"}));
}

TEST_F(OwnTransfers, TakesAReceiveModeSendOfSeveralVariables) {
    const Variable y{0x00, "Y", Bytes(10, 9)};
    for (const Variable &variable : {y, Str}) {
        ASSERT_TRUE(pc.Send(PcPacket(0x06, CalcHeader(variable))));
        EXPECT_EQ(pc.ReceivePacket(), CalcAck(uint16_t(4 + variable.name.size())));
        EXPECT_EQ(pc.ReceivePacket(), CalcCts);
        ASSERT_TRUE(pc.Send(Pc(0x56)));
        ASSERT_TRUE(pc.Send(PcPacket(0x15, variable.data)));
        EXPECT_EQ(pc.ReceivePacket(), CalcAck(uint16_t(variable.data.size())));
    }
    ASSERT_TRUE(pc.Send(Pc(0x92)));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(0));
    ASSERT_NE(calc.Find("Y"), nullptr);
    EXPECT_EQ(calc.Find("Y")->data, y.data);
    EXPECT_EQ(calc.TakeEvents(), (std::vector<std::string>{"received Y", "received STR"}));
}

TEST_F(OwnTransfers, TakesRemoteKeysWithTwoAcksEachAndKeepsTheirLog) {
    for (uint16_t code : {0x06, 0xC7, 0x28, 0x1234}) {
        ASSERT_TRUE(pc.Send(Pc(0x87, code)));
        EXPECT_EQ(pc.ReceivePacket(), CalcAck(0));
        EXPECT_EQ(pc.ReceivePacket(), CalcAck(0));
    }
    EXPECT_EQ(calc.KeysTaken(), (std::vector<uint16_t>{0x06, 0xC7, 0x28, 0x1234}));
    EXPECT_EQ(calc.TakeEvents(),
              (std::vector<std::string>{"key ENTER", "key F6", "key A", "key 0x1234"}));
}

TEST_F(OwnTransfers, ItsBackupRestoredToAFreshCalculatorGivesTheSameBackup) {
    calc.SendBackup();
    std::vector<Bytes> first = TakeBackup();
    ASSERT_EQ(first.size(), 4u); // the header and three sections: no user memory beyond 64 KB
    EXPECT_EQ(first[0][2], 0x1D);
    EXPECT_EQ(calc.TakeEvents(), std::vector<std::string>{"sent backup"});
    ti86::Backup backup = FromTaken(first);
    EXPECT_EQ(backup.Header(), first[0]);

    Wire fresh(dir.Path() / "fresh"); // seeded with sample variables
    EXPECT_TRUE(fresh.Restore(backup));
    EXPECT_EQ(fresh.calc.TakeEvents(), std::vector<std::string>{"restored"});
    ASSERT_EQ(fresh.calc.Variables().size(), 3u);
    for (const Variable &variable : {Abc, X, Str}) {
        ASSERT_NE(fresh.calc.Find(variable.name), nullptr) << variable.name;
        EXPECT_EQ(fresh.calc.Find(variable.name)->data, variable.data);
        EXPECT_EQ(fresh.calc.Find(variable.name)->type, variable.type);
    }
    fresh.calc.SendBackup();
    EXPECT_EQ(fresh.TakeBackup(), first);
}

// A real TI-86's memory is not one it can read: such a backup replaces its variables, is kept as
// it came, in its folder, and is what its next backup sends back, byte for byte.
TEST_F(OwnTransfers, ABackupItDidNotMakeIsKeptWholeAndSentBack) {
    ti86::Backup foreign;
    foreign.sections = {Bytes(300, 0x11), Bytes(0xFFFF, 0x22), Bytes(500, 0x33), Bytes(200, 0x44)};
    ASSERT_TRUE(Restore(foreign));
    EXPECT_TRUE(calc.Variables().empty());
    EXPECT_EQ(calc.TakeEvents(), std::vector<std::string>{"restored"});

    Wire again(dir.Path() / "calc"); // after a restart too
    EXPECT_TRUE(again.calc.Variables().empty());
    again.calc.SendBackup();
    std::vector<Bytes> sent = again.TakeBackup();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], foreign.Header());
    EXPECT_EQ(FromTaken(sent).Bytes(), foreign.Bytes());

    // Once it holds variables again, its backups are of them.
    again.calc.Put(Abc);
    again.calc.SendBackup();
    EXPECT_EQ(VariablesOf(FromTaken(again.TakeBackup())), std::vector<Variable>{Abc});
}

TEST_F(OwnTransfers, ARefusedRestoreChangesNothing) {
    calc.SendBackup();
    ti86::Backup backup = FromTaken(TakeBackup());
    calc.Remove("X");
    calc.RefuseNextRestore();
    EXPECT_FALSE(Restore(backup));
    EXPECT_EQ(calc.Variables().size(), 2u);
    EXPECT_EQ(calc.TakeEvents(), std::vector<std::string>{"sent backup"});
    EXPECT_TRUE(Restore(backup)) << "its user agrees to the next";
    EXPECT_EQ(calc.Variables().size(), 3u);
}

// A section of another length than the header gave is not acknowledged and nothing is
// restored; the next try goes through.
TEST_F(OwnTransfers, ARestoreCutShortRestoresNothing) {
    calc.SendBackup();
    ti86::Backup backup = FromTaken(TakeBackup());
    calc.Remove("X");
    ASSERT_TRUE(pc.Send(PcPacket(0x06, backup.Header())));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(9));
    EXPECT_EQ(pc.ReceivePacket(), CalcCts);
    ASSERT_TRUE(pc.Send(Pc(0x56)));
    ASSERT_TRUE(pc.Send(PcPacket(0x15, backup.sections[0])));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(uint16_t(backup.sections[0].size())));
    ASSERT_TRUE(
        pc.Send(PcPacket(0x15, Bytes(backup.sections[1].begin() + 1, backup.sections[1].end()))));
    EXPECT_EQ(quick.ReceiveByte(), std::nullopt);
    EXPECT_EQ(calc.Variables().size(), 2u);
    EXPECT_TRUE(Restore(backup));
    EXPECT_EQ(calc.Variables().size(), 3u);
}

// A section that comes damaged is asked for again (ERR), and the restore goes on.
TEST_F(OwnTransfers, ADamagedSectionIsAskedForAgain) {
    calc.SendBackup();
    ti86::Backup backup = FromTaken(TakeBackup());
    calc.Remove("X");
    ASSERT_TRUE(pc.Send(PcPacket(0x06, backup.Header())));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(9));
    EXPECT_EQ(pc.ReceivePacket(), CalcCts);
    ASSERT_TRUE(pc.Send(Pc(0x56)));
    std::vector<Bytes> sections = backup.Sent();
    for (size_t i = 0; i < sections.size(); i++) {
        Bytes section = PcPacket(0x15, sections[i]);
        if (i == 1) {
            Bytes damaged = section;
            damaged[5] ^= 1;
            ASSERT_TRUE(pc.Send(damaged));
            EXPECT_EQ(pc.ReceivePacket(), Calc(0x5A));
        }
        ASSERT_TRUE(pc.Send(section));
        EXPECT_EQ(pc.ReceivePacket(), CalcAck(uint16_t(sections[i].size())));
    }
    EXPECT_EQ(calc.TakeEvents(), (std::vector<std::string>{"sent backup", "restored"}));
    EXPECT_EQ(calc.Variables().size(), 3u);
}

std::set<std::string> FileNames(const std::filesystem::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A restore its folder cannot take (a full disk) leaves its last section unacknowledged, so the
// PC knows it failed, and its old memory whole, after a restart too; with room, the next try
// goes through. Both for a backup of its own making and one it keeps whole.
TEST_F(OwnTransfers, ARestoreThatDoesNotFitKeepsTheOldMemory) {
    ti86::Backup foreign;
    foreign.sections = {Bytes(300, 0x11), Bytes(5000, 0x22), {}, Bytes(200, 0x44)};
    const std::vector<ti86::Backup> backups = {*ti86::BackupOf({{0x12, "BIG", Bytes(5000, 9)}}),
                                               foreign};
    for (size_t i = 0; i < backups.size(); i++) {
        SCOPED_TRACE(i == 0 ? "its own" : "not its own");
        std::filesystem::path folder = UsedFolder(dir.Path() / ("full" + std::to_string(i)));
        Wire wire(folder);
        for (const Variable &variable : {Abc, X, Str})
            wire.calc.Put(variable);
        std::set<std::string> files = FileNames(folder);
        std::vector<Bytes> sections = backups[i].Sent();
        {
            testsupport::DiskFull full(4096);
            ASSERT_TRUE(wire.pc.Send(PcPacket(0x06, backups[i].Header())));
            EXPECT_EQ(wire.pc.ReceivePacket(), CalcAck(9));
            EXPECT_EQ(wire.pc.ReceivePacket(), CalcCts);
            ASSERT_TRUE(wire.pc.Send(Pc(0x56)));
            for (size_t s = 0; s + 1 < sections.size(); s++) {
                ASSERT_TRUE(wire.pc.Send(PcPacket(0x15, sections[s])));
                EXPECT_EQ(wire.pc.ReceivePacket(), CalcAck(uint16_t(sections[s].size())));
            }
            ASSERT_TRUE(wire.pc.Send(PcPacket(0x15, sections.back())));
            EXPECT_EQ(wire.quick.ReceiveByte(), std::nullopt) << "the last section is not ACKed";
        }
        EXPECT_EQ(wire.calc.TakeEvents(), std::vector<std::string>{});
        EXPECT_EQ(FileNames(folder), files);
        Wire again(folder);
        EXPECT_EQ(again.calc.Variables().size(), 3u);
        for (const Variable &variable : {Abc, X, Str}) {
            ASSERT_NE(again.calc.Find(variable.name), nullptr) << variable.name;
            EXPECT_EQ(again.calc.Find(variable.name)->data, variable.data);
        }
        EXPECT_TRUE(again.Restore(backups[i]));
        EXPECT_EQ(again.calc.TakeEvents(), std::vector<std::string>{"restored"});
        EXPECT_EQ(again.calc.Variables().size(), i == 0 ? 1u : 0u);
    }
}

// User data past 65535 bytes goes in a third section, sent between the second and the table.
TEST(OwnBackup, UserMemoryBeyondOneSectionGoesInTheThird) {
    std::vector<Variable> variables{{0x12, "BIG1", Bytes(40'000, 1)},
                                    {0x12, "BIG2", Bytes(40'000, 2)}};
    std::optional<ti86::Backup> backup = ti86::BackupOf(variables);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->sections[1].size(), 0xFFFFu);
    EXPECT_EQ(backup->sections[2].size(), 2u + 40'000 + 2 + 40'000 - 0xFFFF);
    EXPECT_EQ(backup->Sent().size(), 4u);
    EXPECT_EQ(ti86::VariablesOf(*backup), variables);
    EXPECT_EQ(ti86::BackupFromBytes(backup->Bytes())->Bytes(), backup->Bytes());

    std::optional<ti86::Backup> small = ti86::BackupOf({Abc});
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->sections[2].empty());
    EXPECT_EQ(small->Sent().size(), 3u);
    EXPECT_EQ(small->Header(), (Bytes{11, 0, 0x1D, 2 + 3, 0, 0, 0, 6 + 3, 0}));
}

TEST(OwnBackup, OnlyItsOwnLayoutIsReadAsVariables) {
    ti86::Backup own = *ti86::BackupOf({Abc, X});
    auto changed = [&](size_t section, size_t at, uint8_t value) {
        ti86::Backup backup = own;
        backup.sections[section][at] = value;
        return backup;
    };
    EXPECT_TRUE(ti86::VariablesOf(own));
    for (const ti86::Backup &other :
         {changed(0, 0, 'X'), changed(0, 8, 2), changed(0, 9, 3), changed(3, 1, 1),
          changed(3, 4, 1), changed(3, 5, 0), changed(1, 0, 4)})
        EXPECT_EQ(ti86::VariablesOf(other), std::nullopt);
    EXPECT_EQ(ti86::BackupFromBytes(Bytes(8, 0)), std::nullopt);
    Bytes bytes = own.Bytes();
    bytes.pop_back();
    EXPECT_EQ(ti86::BackupFromBytes(bytes), std::nullopt);
}

TEST_F(OwnTransfers, ARefusedVariableOfAReceiveModeSendLeavesTheRestToCome) {
    calc.SetFaults({.freeMemory = 12});
    ASSERT_TRUE(pc.Send(PcPacket(0x06, PcVarHeader(10, 0x12, "BIG"))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(7));
    EXPECT_EQ(pc.ReceivePacket(), CalcPacket(0x36, {0x03}));
    ASSERT_TRUE(pc.Send(Pc(0x56)));
    ASSERT_TRUE(pc.Send(PcPacket(0x06, PcVarHeader(3, 0x12, "A"))));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(5));
    EXPECT_EQ(pc.ReceivePacket(), CalcCts);
    ASSERT_TRUE(pc.Send(Pc(0x56)));
    ASSERT_TRUE(pc.Send(PcPacket(0x15, {1, 2, 3})));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(3));
    ASSERT_TRUE(pc.Send(Pc(0x92)));
    EXPECT_EQ(pc.ReceivePacket(), CalcAck(0));
    EXPECT_EQ(calc.Find("BIG"), nullptr);
    ASSERT_NE(calc.Find("A"), nullptr);
}

// Its faults hold for its own sends too: a damaged byte, then a try that goes through.
TEST_F(OwnTransfers, ItsFaultsHoldForItsOwnSends) {
    calc.SetFaults({.corruptByte = 4 + 1});
    ASSERT_TRUE(calc.SendVariables({"ABC"}));
    Bytes header = pc.ReceivePacket();
    EXPECT_NE(header, CalcPacket(0x06, CalcHeader(Abc)));
    EXPECT_EQ(header.size(), 4u + 7 + 2);
    pc.Idle(2'100'000); // the PC says nothing; the calculator gives up
    EXPECT_EQ(calc.TakeEvents(), std::vector<std::string>{"not taken ABC (no answer)"});
    ASSERT_TRUE(calc.SendVariables({"ABC"}));
    TakeVariable(Abc);
    ExpectEnd();

    calc.SetFaults({.stopAfterBytes = 10});
    calc.SendBackup();
    EXPECT_EQ(pc.Receive(15).size(), 10u); // of its header's 15
    calc.SetFaults({.wrongIdPacket = 0, .wrongId = 0x15});
    calc.SendBackup();
    EXPECT_EQ(pc.ReceivePacket()[1], 0x15);
}

} // namespace
