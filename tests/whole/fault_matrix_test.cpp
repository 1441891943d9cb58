// Every conversation against a calculator that goes wrong once, at every place it can: a byte
// inverted, a packet with a wrong id, or silence from some byte on. Whatever happens, the
// program comes back to its main loop; what did not arrive whole is said by a notice; no file
// the user had is changed but by a whole replacement, and no half-written one is left; and an
// Update made at once afterwards lists the calculator as it is.
#include "state/state.h"
#include "tests/support/ti86_session.h"
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testsupport::Abc;
using testsupport::Bytes;
using testsupport::CalcSession;
using testsupport::Entry;
using testsupport::L1;
using testsupport::VarFile;
using testsupport::X;
using Faults = cables::VirtualTi86::Faults;
using Listed = std::tuple<uint8_t, std::string, uint16_t>;
using Files = std::map<std::string, Bytes>;

// The PC pane, the send button and the "ScrnShot" button, in pixels.
constexpr int PaneX = 160, PaneY = 200, SendX = 300, SendY = 160, ShotX = 520, ShotY = 314;

// What the run showed right after the operation.
struct Seen {
    Cause notice = Cause::None;
    std::vector<Listed> listing;
    int32_t freeMem = -1;
    bool pictureWhole = false;
};

enum class Kind { List, Get, Group, Send, Capture };

struct Operation {
    const char *name;
    Kind kind;
    std::vector<Entry> calculator;
    Files pcFiles;    // there before it starts
    bool listedFirst; // it works on a listing made before
    std::function<void(CalcSession &, Seen &)> script;
    std::vector<Entry> moved; // the variables it gets or sends, all or none of each
};

void PrintTo(const Operation &op, std::ostream *out) {
    *out << op.name;
}

void Get(CalcSession &c, Seen &) {
    c.SelectAll();
    c.Get();
    c.session().Enter(); // X.86n exists: overwrite it
}

void Group(CalcSession &c, Seen &) {
    c.SelectAll();
    c.Group();
    c.session().Type("GRP").Enter().Enter(); // the name, then overwrite the one there
}

void Send(CalcSession &c, Seen &) {
    c.session().RightClick(PaneX, PaneY).Click(SendX, SendY);
}

bool PictureShown(CalcSession &c) {
    const auto &lcd = c.calc().Lcd();
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++) {
            bool dark = lcd[size_t(y * 16 + x / 8)] & (0x80 >> x % 8);
            if (c.session().machine().screen.Pixel(200 + x, 129 + y) != (dark ? 0 : 7))
                return false;
        }
    return true;
}

void Capture(CalcSession &c, Seen &seen) {
    for (size_t i = 0; i < ti86::LcdBytes; i++)
        c.calc().Lcd()[i] = uint8_t(i * 7 + 1);
    c.session().Click(ShotX, ShotY).Then([&] { seen.pictureWhole = PictureShown(c); }).Key(' ');
}

const Bytes OldX = VarFile({{0x00, "X", {7}}});
const Bytes OldGroup = VarFile({{0x00, "Y", {7}}});
const Bytes Unrelated = VarFile({{0x12, "KEEP", {1, 2}}});

const Operation Operations[] = {
    {"List", Kind::List, {X, L1, Abc}, {}, false, [](CalcSession &c, Seen &) { c.Update(); }, {}},
    {"GetOne", Kind::Get, {X}, {{"X.86n", OldX}, {"KEEP.86p", Unrelated}}, true, Get, {X}},
    {"GetThree", Kind::Get, {X, L1, Abc}, {{"X.86n", OldX}}, true, Get, {X, L1, Abc}},
    {"Group", Kind::Group, {X, Abc}, {{"GRP.86g", OldGroup}}, true, Group, {X, Abc}},
    {"SendOne", Kind::Send, {}, {{"ABC.86p", VarFile({Abc})}}, false, Send, {Abc}},
    {"SendGroup", Kind::Send, {}, {{"ALL.86g", VarFile({X, L1, Abc})}}, false, Send, {X, L1, Abc}},
    {"Capture", Kind::Capture, {}, {{"KEEP.86p", Unrelated}}, false, Capture, {}},
};

std::vector<Listed> Listing() {
    std::vector<Listed> listed;
    for (int i = 0; i < NumRemote; i++)
        listed.emplace_back(Remote[i].Type, Remote[i].Name, Remote[i].DataSize);
    std::sort(listed.begin(), listed.end());
    return listed;
}

std::vector<Listed> Holding(const cables::VirtualTi86 &calc) {
    std::vector<Listed> held;
    for (const ti86::Variable &v : calc.Variables())
        held.emplace_back(v.type, v.name, uint16_t(v.data.size()));
    std::sort(held.begin(), held.end());
    return held;
}

Files FilesIn(const CalcSession &c) {
    Files files;
    for (const std::string &name : c.PcFiles())
        files[name] = c.Read(name);
    return files;
}

std::string Describe(const Faults &f) {
    if (f.corruptByte) return "corrupt=" + std::to_string(*f.corruptByte);
    if (f.wrongIdPacket) return "wrong-id=" + std::to_string(*f.wrongIdPacket);
    return "silent-after=" + std::to_string(*f.stopAfterBytes);
}

// The faults of one operation are dealt out in turn to this many tests, which run side by side.
constexpr int Shares = 8;

// The operation, the program's time limit for a byte in ticks (its usual 73, and one shorter
// than the calculator's 2 s, which then still waits for the PC when the PC gives up), and which
// share of the faults this test tries.
struct FaultMatrix : ::testing::TestWithParam<std::tuple<Operation, int, int>> {
    const Operation &op = std::get<0>(GetParam());
    const int timeLimit = std::get<1>(GetParam());
    const int share = std::get<2>(GetParam());

    // The operation once, the calculator's faults set as it begins. Once it is over, what it
    // showed is noted and a calculator gone silent comes back.
    void Play(CalcSession &c, const Faults &faults, Seen &seen) {
        std::ofstream(c.PcDir().parent_path() / "tarvik.ini")
            << "[Timeout Delay]\n"
            << timeLimit << "\n[Search Pattern]\n*.*\n[Lpt#]\n1\n[Trans Delay]\n0";
        for (const auto &[name, bytes] : op.pcFiles)
            c.Write(name, bytes);
        if (op.listedFirst) c.Update();
        c.session().Then([&c, faults] { c.calc().SetFaults(faults); });
        op.script(c, seen);
        // Between variables the program looks for a cancel key, and so takes in what comes
        // next; these moves are all it can take before the operation is over.
        for (int i = 0; i < 4; i++)
            c.session().Move(PaneX, PaneY);
        c.session().Then([&c, &seen, faults] {
            seen.notice = LastNotice;
            LastNotice = Cause::None;
            seen.listing = Listing();
            seen.freeMem = FreeMem;
            if (faults.stopAfterBytes) c.calc().SetFaults({});
        });
    }

    std::vector<Faults> EveryFault() {
        CalcSession c(op.calculator);
        Seen seen;
        Play(c, {}, seen);
        c.Run();
        std::vector<Faults> faults;
        for (size_t k = 0; k < c.calc().BytesSent(); k++)
            faults.push_back({.corruptByte = k});
        for (size_t k = 0; k < c.calc().PacketsSent(); k++)
            faults.push_back({.wrongIdPacket = k});
        // Silence costs the program its whole time limit; inside a long stretch of data, such as
        // the picture's, every 16th place stands for the places beside it.
        size_t moved = c.calc().BytesMoved();
        for (size_t n = 0; n < moved; n++)
            if (n < 64 || n + 64 >= moved || n % 16 == 0) faults.push_back({.stopAfterBytes = n});
        return faults;
    }

    // Every Shares-th fault, from this test's share on.
    std::vector<Faults> MyFaults() {
        std::vector<Faults> all = EveryFault(), mine;
        for (size_t i = size_t(share); i < all.size(); i += Shares)
            mine.push_back(all[i]);
        return mine;
    }

    // Whether everything the operation was to do arrived whole; what did not left things as
    // they were.
    bool Whole(CalcSession &c, const Seen &seen) {
        switch (op.kind) {
        case Kind::List:
            return seen.listing == Holding(c.calc()) &&
                   seen.freeMem == int32_t(c.calc().FreeMemory());
        case Kind::Capture:
            return seen.pictureWhole;
        case Kind::Send: {
            size_t stored = 0;
            for (const Entry &v : op.moved) {
                const ti86::Variable *held = c.calc().Find(v.name);
                stored += held != nullptr;
                if (held) {
                    EXPECT_EQ(held->data, v.data) << v.name << " is kept damaged";
                }
            }
            return stored == op.moved.size();
        }
        default:
            return ExpectFilesWholeOrAsBefore(c);
        }
    }

    // Each file the operation writes is the whole new one or what stood there before, and no
    // other file has come or changed.
    bool ExpectFilesWholeOrAsBefore(const CalcSession &c) {
        Files expected = op.pcFiles, after = FilesIn(c);
        bool whole = true;
        auto written = [&](const std::string &name, const Bytes &bytes) {
            auto there = after.find(name);
            bool got = there != after.end() && there->second == bytes;
            whole = whole && got;
            if (got) expected[name] = bytes;
        };
        if (op.kind == Kind::Group)
            written("GRP.86g", VarFile(op.moved));
        else
            for (const Entry &v : op.moved)
                written(v.name + Extension(v.type), VarFile({v}));
        EXPECT_EQ(after, expected) << "files changed, or half-written ones left";
        return whole;
    }
};

TEST_P(FaultMatrix, ComesBackHonestlyAndInStep) {
    for (const Faults &faults : MyFaults()) {
        SCOPED_TRACE(Describe(faults));
        CalcSession c(op.calculator);
        Seen seen;
        Play(c, faults, seen);
        c.Update();
        c.Settle([&] {
            EXPECT_EQ(Holding(c.calc()), Listing());
            EXPECT_EQ(int32_t(c.calc().FreeMemory()), FreeMem);
            EXPECT_EQ(LastNotice, Cause::None) << "the Update afterwards failed";
        });
        c.Run();
        if (!Whole(c, seen)) {
            EXPECT_NE(seen.notice, Cause::None) << "a failure went unsaid";
        }
        if (op.kind == Kind::Send || op.kind == Kind::Capture) {
            EXPECT_EQ(FilesIn(c), op.pcFiles);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultMatrix,
                         ::testing::Combine(::testing::ValuesIn(Operations),
                                            ::testing::Values(73, 10), ::testing::Range(0, Shares)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "Within" +
                                    std::to_string(std::get<1>(info.param)) + "TicksShare" +
                                    std::to_string(std::get<2>(info.param));
                         });

} // namespace
