// The window shows its failures: a notice stays after its conversation, until the user clicks
// or types, and the dialog that closed does not take it away.
#include "tests/support/ti86_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using testsupport::Abc;
using testsupport::CalcSession;
using testsupport::Session;
using testsupport::VarFile;
using testsupport::X;

// play only queues steps, which run when the test calls Run, so a fault that must strike midway is
// set inside a Then. The lambdas hold a reference to the session, which must outlive Run.
struct Failure {
    const char *name;
    std::function<void(CalcSession &)> play; // the operation that fails
    const char *notice;
};

const Failure Failures[] = {
    {"a variable gone since the listing",
     [](CalcSession &c) {
         // X goes only after the listing was asked for, so the window still shows it and Get asks
         // for a variable the calculator no longer holds.
         c.Update().Then([&c] { c.calc().Remove("X"); });
         c.SelectAll();
         c.Get();
     },
     "no such variable"},
    {"a file too big for the calculator",
     [](CalcSession &c) {
         c.Write("ABC.86p", VarFile({Abc}));
         c.session().Then([&c] { c.calc().SetFaults({.freeMemory = 2}); });
         c.session().RightClick(testsupport::button::LocalList).Click(testsupport::button::Send);
     },
     "memory full"},
    {"a damaged listing",
     [](CalcSession &c) {
         c.session().Then([&c] { c.calc().SetFaults({.corruptByte = 12}); });
         c.Update();
     },
     "damaged"},
    {"no answer",
     [](CalcSession &c) {
         c.session().Then([&c] { c.calc().SetFaults({.absent = true}); });
         c.Update();
     },
     "TIMEOUT"},
    {"no cable at the port", // LPT2, where nothing is wired
     [](CalcSession &c) {
         c.session().Click(testsupport::button::PortUp);
         c.Update();
     },
     "no cable"},
};

// What the user does next.
struct Next {
    const char *name;
    std::function<void(Session &)> act;
};

const Next Nexts[] = {
    {"a click on nothing", [](Session &s) { s.ClickCell(2, 25); }},
    {"a right click", [](Session &s) { s.RightClick(Session::CellX(2), Session::CellY(25)); }},
    {"a key", [](Session &s) { s.Key('x'); }},
};

// Combine pairs the five failures with the three acts: fifteen tests, each with a session of its
// own.
struct NoticeSession : ::testing::TestWithParam<std::tuple<Failure, Next>> {};

TEST_P(NoticeSession, StaysUntilTheUserActs) {
    const auto &[failure, next] = GetParam();
    CalcSession c({X});
    failure.play(c);
    // The second look comes SettleTicks after the first with no input between, so a notice that
    // fades by itself fails here.
    c.Settle([&] { EXPECT_EQ(c.session().NoticeText(), failure.notice); })
        .Wait(CalcSession::SettleTicks)
        .Then([&] { EXPECT_EQ(c.session().NoticeText(), failure.notice) << "later still"; });
    next.act(c.session());
    c.session().Then([&] {
        // Both rows are read because one may not hold the notice: "no such variable" is 16
        // characters, one more than the 15 cells compared.
        EXPECT_EQ(c.Text(32, 6, 15), std::string(15, ' '));
        EXPECT_EQ(c.Text(32, 7, 15), std::string(15, ' '));
    });
    c.Run();
}

INSTANTIATE_TEST_SUITE_P(Window, NoticeSession,
                         ::testing::Combine(::testing::ValuesIn(Failures),
                                            ::testing::ValuesIn(Nexts)),
                         [](const auto &info) {
                             // Combine varies its last generator fastest, so with three acts index
                             // 7 is Failure2Next1: 7 / 3 = 2, the damaged listing, and 7 % 3 = 1,
                             // the right click.
                             return "Failure" + std::to_string(info.index / std::size(Nexts)) +
                                    "Next" + std::to_string(info.index % std::size(Nexts));
                         });

// No waiting mends a missing cable: the notice comes at once, not after the time-out.
TEST(NoCable, IsSaidAtOnce) {
    CalcSession c({X});
    c.session().Click(testsupport::button::PortUp);
    c.Update().Wait(2).Then([&] { EXPECT_EQ(c.session().NoticeText(), "no cable"); });
    c.Run();
}

} // namespace
