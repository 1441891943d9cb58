// Get, group and send with nothing to do: a click of the speaker and no dialog; what each leaves
// of an earlier time-out's latch differs, and its notice stays (the click that started them is
// what takes it away).
#include "apps/headless/headless_host.h"
#include "console/console.h"
#include "console/mouse.h"
#include "pc/machine.h"
#include "shell/main.h"
#include "state/signals.h"
#include "state/state.h"
#include "tests/support/cell_text.h"
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct ListeningHost : apps::HeadlessHost {
    using HeadlessHost::HeadlessHost;
    void SpeakerChanged(int hz) override { tones.push_back(hz); }
    std::vector<int> tones;
};

struct Case {
    const char *name;
    std::function<void()> prepare; // what makes it a case of nothing to do
    void (*operation)();
    bool clearsTimedOut;
    unsigned pauseMs; // after the earlier time-out
};

void OneVariable(uint16_t size, uint8_t selected) {
    snprintf(Remote[0].Name, 9, "P");
    Remote[0].NameLength = 1;
    Remote[0].Type = 0x12;
    Remote[0].DataSize = size;
    Remote[0].Selected = selected;
    NumRemote = 1;
}

void OneFile(const char *name, uint8_t type) {
    snprintf(Local[0].Name, sizeof Local[0].Name, "%s", name);
    Local[0].Type = type;
    Local[0].Selected = 1;
    NumLocal = 1;
}

const Case Cases[] = {
    {"get, nothing selected", [] { OneVariable(3, 0); }, ReceiveFiles, true, 150},
    {"group, nothing selected", [] { OneVariable(3, 0); }, ReceiveGroup, false, 0},
    // One entry of 8 + 1 + 65527 bytes.
    {"group, one byte too many", [] { OneVariable(65527, 1); }, ReceiveGroup, false, 0},
    {"send, a name of four", [] { OneFile("A.86", 2); }, SendFiles, false, 0},
    {"send, a directory", [] { OneFile("DIR.86P", 1); }, SendFiles, false, 0},
};

class NothingToDo : public ::testing::TestWithParam<Case> {
  protected:
    NothingToDo() {
        ResetState();
        SetVars();
        textmode(16);
        InitMouse();
        ShowMouse();
    }
    ~NothingToDo() override { LoseVars(); }

    std::string Row(int row) const {
        return testsupport::CellText(machine.screen, 1, row, pc::Screen::Cols);
    }

    pc::VirtualClock clock;
    ListeningHost host{clock};
    pc::Machine machine{clock, host};
};

TEST_P(NothingToDo, OnlyClicks) {
    const Case &k = GetParam();
    k.prepare();
    TimeOut();
    TimedOut = 1;
    host.tones.clear();
    uint64_t start = clock.Micros();
    k.operation();
    uint64_t took = clock.Micros() - start;
    EXPECT_EQ(host.tones, (std::vector<int>{300, 0}));
    for (int row = 9; row <= 15; ++row)
        EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(TimedOut, k.clearsTimedOut ? 0 : 1);
    EXPECT_EQ(Row(6).substr(35, 7), "TIMEOUT");
    EXPECT_GE(took, k.pauseMs * 1000u);
    EXPECT_LT(took, k.pauseMs * 1000u + 20'000);
}

INSTANTIATE_TEST_SUITE_P(Transfers, NothingToDo, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return "Case" + std::to_string(info.index); });

} // namespace
