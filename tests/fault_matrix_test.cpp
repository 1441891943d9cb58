// Every conversation against a calculator that goes wrong once, at every place it can: the
// program must come back to its main loop in step with the calculator, so that an Update made
// at once afterwards lists the calculator as it is.
#include "shell/state.h"
#include "support/ti86_session.h"
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
using Faults = ti86::VirtualTi86::Faults;

// The PC pane, the send button and the "ScrnShot" button, in pixels.
constexpr int PaneX = 160, PaneY = 200, SendX = 300, SendY = 160, ShotX = 520, ShotY = 314;

struct Operation {
    const char *name;
    std::vector<Entry> calculator;
    std::vector<std::pair<std::string, Bytes>> pcFiles; // there before it starts
    bool listedFirst;                                   // it works on a listing made before
    std::function<void(CalcSession &)> script;
};

void PrintTo(const Operation &op, std::ostream *out) {
    *out << op.name;
}

void Get(CalcSession &c) {
    c.SelectAll();
    c.Get();
    c.session().Enter(); // X.86n exists: overwrite it
}

void Group(CalcSession &c) {
    c.SelectAll();
    c.Group();
    c.session().Type("GRP").Enter().Enter(); // the name, then overwrite the one there
}

void Send(CalcSession &c) {
    c.session().RightClick(PaneX, PaneY).Click(SendX, SendY);
}

void Capture(CalcSession &c) {
    c.session().Click(ShotX, ShotY).Key(' ');
}

const Bytes OldX = VarFile({{0x00, "X", {7}}});
const Bytes OldGroup = VarFile({{0x00, "Y", {7}}});

const Operation Operations[] = {
    {"List", {X, L1, Abc}, {}, false, [](CalcSession &c) { c.Update(); }},
    {"GetOne", {X}, {{"X.86n", OldX}}, true, Get},
    {"Group", {X, Abc}, {{"GRP.86g", OldGroup}}, true, Group},
    {"SendOne", {}, {{"ABC.86p", VarFile({Abc})}}, false, Send},
    {"Capture", {}, {}, false, Capture},
};

using Listed = std::tuple<uint8_t, std::string, uint16_t>;

std::vector<Listed> Listing() {
    std::vector<Listed> listed;
    for (int i = 0; i < NumRemote; i++)
        listed.emplace_back(Remote[i].Type, Remote[i].Name, Remote[i].DataSize);
    std::sort(listed.begin(), listed.end());
    return listed;
}

std::vector<Listed> Holding(const ti86::VirtualTi86 &calc) {
    std::vector<Listed> held;
    for (const ti86::Variable &v : calc.Variables())
        held.emplace_back(v.type, v.name, uint16_t(v.data.size()));
    std::sort(held.begin(), held.end());
    return held;
}

struct FaultMatrix : ::testing::TestWithParam<Operation> {
    // The operation once, the calculator's faults set as it begins.
    void Play(CalcSession &c, const Faults &faults) {
        const Operation &op = GetParam();
        for (const auto &[name, bytes] : op.pcFiles)
            c.Write(name, bytes);
        if (op.listedFirst) c.Update();
        c.session().Then([&c, faults] { c.calc().SetFaults(faults); });
        op.script(c);
    }

    std::vector<Faults> EveryFault() {
        CalcSession c(GetParam().calculator);
        Play(c, {});
        c.Run();
        std::vector<Faults> faults;
        for (size_t k = 0; k < c.calc().BytesSent(); k++)
            faults.push_back({.corruptByte = k});
        for (size_t k = 0; k < c.calc().PacketsSent(); k++)
            faults.push_back({.wrongIdPacket = k});
        return faults;
    }
};

std::string Describe(const Faults &f) {
    if (f.corruptByte) return "corrupt=" + std::to_string(*f.corruptByte);
    return "wrong-id=" + std::to_string(*f.wrongIdPacket);
}

TEST_P(FaultMatrix, AnUpdateAtOnceAfterwardsListsTheCalculator) {
    for (const Faults &faults : EveryFault()) {
        SCOPED_TRACE(Describe(faults));
        CalcSession c(GetParam().calculator);
        Play(c, faults);
        c.Update();
        c.Settle([&] {
            EXPECT_EQ(Holding(c.calc()), Listing());
            EXPECT_EQ(int32_t(c.calc().FreeMemory()), FreeMem);
        });
        c.Run();
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultMatrix, ::testing::ValuesIn(Operations),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
