// Getting variables into one group file, end to end against the virtual TI-86.
#include "state/state.h"
#include "tests/support/disk_full.h"
#include "tests/support/ti86_session.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace button = testsupport::button;

namespace {

using testsupport::Bytes;
using testsupport::CalcSession;
using testsupport::Entry;
using testsupport::VarFile;
using Names = std::vector<std::string>;

using testsupport::Abc;
using testsupport::L1;
using testsupport::X;

// Group button, the name typed and accepted with Enter.
void GroupNamed(CalcSession &c, const std::string &name) {
    c.Group().Then([&] {
        EXPECT_EQ("Enter filename:", c.Text(26, 11, 15));
        EXPECT_EQ("(Exclude '.86G')", c.Text(26, 13, 16));
    });
    c.session().Type(name).Enter();
}

TEST(Group, TwoVariablesAsDocumented) {
    CalcSession c({X, Abc});
    c.Update();
    c.SelectAll();
    GroupNamed(c, "GRP");
    c.Settle([&] { EXPECT_EQ("       ", c.Text(36, 6, 7)); });
    c.Run();
    ASSERT_EQ((Names{"GRP.86g"}), c.PcFiles());
    Bytes file = c.Read("GRP.86g");
    Bytes listed = VarFile({X, Abc});
    Bytes documented = VarFile({Abc, X}); // the example's order: ABC first
    EXPECT_EQ(listed, file);
    ASSERT_EQ(55u + 33 + 2, file.size());
    EXPECT_EQ((Bytes{0x21, 0x00}), Bytes(file.begin() + 53, file.begin() + 55));
    EXPECT_EQ((Bytes{0x05, 0x00, 0x0A, 0x00, 0x00, 0x01, 0x58, 0x0A, 0x00}),
              Bytes(file.begin() + 55, file.begin() + 64));
    EXPECT_EQ((Bytes{0x07, 0x00, 0x03, 0x00, 0x12, 0x03, 0x41, 0x42, 0x43, 0x03, 0x00}),
              Bytes(file.begin() + 74, file.begin() + 85));
    EXPECT_EQ(Bytes(documented.end() - 2, documented.end()), Bytes(file.end() - 2, file.end()));
}

// One variable with a one-letter name: its entry is 9 bytes more than its data.
TEST(Group, LengthLimit) {
    for (size_t total : {65535u, 65536u}) {
        SCOPED_TRACE(total);
        Entry big{0x12, "P", Bytes(total - 9, 0xA5)};
        CalcSession c({big});
        c.Update();
        c.SelectAll();
        c.Group().Then([&] { EXPECT_EQ(total <= 65535, c.Text(26, 11, 15) == "Enter filename:"); });
        c.session().Type("BIG").Enter();
        c.Settle([] {});
        c.Run();
        if (total <= 65535) {
            EXPECT_EQ(VarFile({big}), c.Read("BIG.86g"));
        } else {
            EXPECT_TRUE(c.PcFiles().empty());
        }
    }
}

TEST(Group, CancelledNameMakesNoFile) {
    struct Case {
        const char *name;
        std::function<void(CalcSession &)> cancel;
    } cases[] = {
        {"Esc", [](CalcSession &c) { c.session().Type("GRP").Esc(); }},
        {"CANCEL", [](CalcSession &c) { c.session().Type("GRP").Click(button::Cancel); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CalcSession c({X, Abc});
        c.Update();
        c.SelectAll();
        c.Group();
        k.cancel(c);
        c.Settle([&] { EXPECT_EQ(std::string::npos, c.session().Text().find("Enter filename")); });
        c.Run();
        EXPECT_TRUE(c.PcFiles().empty());
    }
}

TEST(Group, ExistingFile) {
    const Bytes old = VarFile({{0x00, "Q", {1}}});
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "Enter" : "Esc");
        CalcSession c({X, Abc});
        c.Write("GRP.86g", old);
        c.Update();
        c.SelectAll();
        GroupNamed(c, "GRP");
        c.session().Then([&] {
            EXPECT_EQ("Exists", c.Text(30, 10, 6));
            EXPECT_EQ("[GRP         ]", c.Text(27, 12, 14));
        });
        replace ? c.session().Enter() : c.session().Esc();
        c.Settle([] {});
        c.Run();
        EXPECT_EQ((Names{"GRP.86g"}), c.PcFiles());
        EXPECT_EQ(replace ? VarFile({X, Abc}) : old, c.Read("GRP.86g"));
    }
}

// A key between variables ends the group; the file holds what came, and its length word says so.
TEST(Group, KeyDuringSecondOfThree) {
    Entry big{0x04, "L1", Bytes(1000, 0x66)};
    CalcSession c({X, big, Abc});
    c.calc().SetBitMicros(cables::VirtualTi86::RealBitMicros); // X takes 30 ms, L1 half a second
    c.Update();
    c.SelectAll();
    GroupNamed(c, "GRP");
    c.session().Key(' ');
    c.Settle([] {});
    c.Run();
    EXPECT_EQ(VarFile({X, big}), c.Read("GRP.86g"));
}

// Whatever stops an entry short, no group file is left: one that holds less than was asked for
// would pass for the whole.
TEST(Group, AFailedGroupLeavesNoFile) {
    const Entry big{0x00, "X", Bytes(1000, 0x55)};
    const Entry big2{0x04, "L1", Bytes(1000, 0x66)};
    // What moves for a variable of name length n before its data: the request, the calculator's
    // ACK and VAR (its name padded to 8), the PC's ACK and CTS, the calculator's ACK and DATA
    // header. The calculator itself sends 30 of them.
    auto beforeData = [](const Entry &v) { return 48 + v.name.size(); };
    auto whole = [&](const Entry &v) { return beforeData(v) + v.data.size() + 2 + 4; };
    cables::VirtualTi86::Faults stopInFirst, stopInSecond, damageSecond;
    stopInFirst.stopAfterBytes = beforeData(big) + 500;
    stopInSecond.stopAfterBytes = whole(big) + beforeData(big2) + 500;
    damageSecond.corruptByte = (30 + big.data.size() + 2) + 30 + 10;
    struct Case {
        const char *name;
        std::function<void(cables::VirtualTi86 &)> fault;
    } cases[] = {
        {"time-out in the first", [&](auto &ti) { ti.SetFaults(stopInFirst); }},
        {"time-out in the second", [&](auto &ti) { ti.SetFaults(stopInSecond); }},
        {"damaged second", [&](auto &ti) { ti.SetFaults(damageSecond); }},
        {"second missing", [](auto &ti) { ti.Remove("L1"); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CalcSession c({big, big2, Abc});
        c.Update().Then([&] { k.fault(c.calc()); });
        c.SelectAll();
        GroupNamed(c, "GRP");
        c.Settle([] {});
        c.Run();
        EXPECT_EQ(Names{}, c.PcFiles());
        EXPECT_NE(LastNotice, Cause::None);
    }
}

// The disk fills up while the group is written: said, and neither file nor part of it stays.
TEST(Group, AFileThatCannotBeWrittenIsSaid) {
    CalcSession c({X, Abc});
    c.Update();
    c.SelectAll();
    GroupNamed(c, "GRP");
    c.Settle([&] { EXPECT_EQ("Unable to create file", c.Text(24, 14, 21)); });
    c.session().Key('x');
    testsupport::DiskFull full;
    c.Run();
    EXPECT_EQ(Names{}, c.PcFiles());
}

// A group that fails over an existing file leaves that file as it was, and nothing beside it.
TEST(Group, AFailureKeepsTheOldFile) {
    const Bytes old = VarFile({{0x00, "Q", {1}}});
    cables::VirtualTi86::Faults stopInSecond;
    stopInSecond.stopAfterBytes = 48 + 1 + 10 + 2 + 4 + 40;
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "second missing" : "time-out in the second");
        CalcSession c({X, L1, Abc});
        c.Write("GRP.86g", old);
        c.Update().Then([&] {
            if (missing)
                c.calc().Remove("L1");
            else
                c.calc().SetFaults(stopInSecond);
        });
        c.SelectAll();
        GroupNamed(c, "GRP");
        c.session().Enter(); // at "Exists"
        c.Settle([] {});
        c.Run();
        EXPECT_EQ((Names{"GRP.86g"}), c.PcFiles());
        EXPECT_EQ(old, c.Read("GRP.86g"));
    }
}

} // namespace
