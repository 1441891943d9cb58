// The program against a calculator that answers with the bytes a real TI-86 was recorded
// answering: its listing (each entry's name padded to 8, and an EOT whose length word is 0C 00)
// and a variable asked for (the answer's header padded too).
#include "console/console.h"
#include "parallel/calc.h"
#include "shell/main.h"
#include "state/state.h"
#include "tests/support/harness.h"
#include "tests/support/recorded_ti86.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/test_files.h"
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testsupport::ScriptedPeer;
using Bytes = std::vector<uint8_t>;

// How many packets the PC's bytes of a step hold: a header, with data and their sum for the ids
// that carry data.
size_t PacketsIn(const Bytes &bytes) {
    size_t count = 0;
    for (size_t at = 0; at + 4 <= bytes.size(); count++) {
        uint8_t id = bytes[at + 1];
        bool data = id == VAR || id == DATA || id == REQ || id == RTS;
        at += 4 + (data ? size_t(bytes[at + 2] | bytes[at + 3] << 8) + 2 : 0);
    }
    return count;
}

// The recorded calculator's answer to each packet of the recorded PC, in order: a step's answer
// follows its last packet.
std::vector<Bytes> AnswersOf(const std::string &what) {
    std::vector<Bytes> answers;
    for (const testsupport::Recording &recording : testsupport::RealTi86Recordings())
        if (recording.what == what)
            for (const testsupport::RecordedStep &step : recording.steps) {
                answers.resize(answers.size() + PacketsIn(step.pc) - 1);
                answers.push_back(step.answer);
            }
    return answers;
}

// Answers the program's listing and request packet by packet as the recorded calculator
// answered the recorded PC's, whose packets came in the same order.
struct RealTi86Test : ::testing::Test {
    testsupport::TempDir dir;
    testsupport::WorkIn cwd{dir.Path()};
    testsupport::Session s;
    std::vector<Bytes> answers;
    size_t next = 0;

    RealTi86Test() {
        auto peer = std::make_unique<ScriptedPeer>([this](const Bytes &packet) {
            if (packet[1] == REQ) {
                answers = AnswersOf(packet[6] == 0x15 ? "directory" : "request");
                next = 0;
            }
            return next < answers.size() ? answers[next++] : Bytes{};
        });
        s.machine().ports.Attach(1, 0x378, std::move(peer), "recorded calculator");
        Out = 0x378;
        In = 0x379;
        textmode(16);
        SetVars();
    }
    ~RealTi86Test() override { LoseVars(); }
};

TEST_F(RealTi86Test, ListsWhatItHoldsAndItsFreeMemory) {
    EXPECT_TRUE(ReSearchRemote());
    EXPECT_EQ(TimedOut, 0);
    EXPECT_EQ(FreeMem, testsupport::RecordedFree);
    ASSERT_EQ(NumRemote, 1);
    EXPECT_STREQ(Remote[0].Name, "A");
    EXPECT_EQ(Remote[0].Type, 0x00);
    EXPECT_EQ(Remote[0].DataSize, 10);
}

TEST_F(RealTi86Test, GetsAVariableWhoseHeaderComesPadded) {
    ASSERT_TRUE(ReSearchRemote());
    Outcome got = GetVariable(Remote[0]);
    EXPECT_TRUE(got);
    const ti86::Variable &a = testsupport::RecordedA();
    EXPECT_EQ(testsupport::ReadBytes(dir.Path() / "A.86n"),
              testsupport::VarFile({{a.type, a.name, a.data}}));
}

} // namespace
