// The whole program on the headless host: start-up, the main loop and the exit.
#include "pc/keyboard.h"
#include "pc/screen.h"
#include "state/state.h"
#include "tests/support/harness.h"
#include "tests/support/main_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using testsupport::Session;

namespace button = testsupport::button;

namespace {

const std::string Defaults =
    "[Timeout Delay]\n73\n[Search Pattern]\n*.*\n[Lpt#]\n1\n[Trans Delay]\n0";

class MainLoopTest : public ::testing::Test {
  protected:
    static constexpr int DriveD = 3;

    // The PC pane starts in the test's folder, on a drive of its own.
    MainLoopTest() {
        s.machine().dos.Mount(DriveD, dir.Str());
        s.machine().dos.SetDisk(DriveD);
    }
    std::string Config() const { return (dir.Path() / "tarvik.ini").string(); }
    void PutConfig(const std::string &text) const {
        std::ofstream(Config(), std::ios::binary) << text;
    }
    std::string Written() const {
        std::ostringstream text;
        text << std::ifstream(Config(), std::ios::binary).rdbuf();
        return text.str();
    }
    void Run() { s.Run(dir.Program()); }

    testsupport::TempDir dir;
    Session s;
};

// What start-up draws besides the fixed screen: the path line, the PC list and its thumb, the
// two setting fields and the calculator pane's thumb.
bool DrawnLater(int col, int row) {
    bool pcPane = (row == 7 && col >= 11 && col <= 30) ||
                  (row >= 9 && row <= 20 && col >= 11 && col <= 30 && col != 24);
    bool thumbs = row >= 10 && row <= 19 && (col == 32 || col == 33 || col == 73 || col == 74);
    bool fields = row == 3 && ((col >= 14 && col <= 16) || (col >= 63 && col <= 67));
    return pcPane || thumbs || fields;
}

TEST_F(MainLoopTest, StartsWithTheMainScreenAndTheDefaultsAndWritesThemAtEsc) {
    s.Then([&] {
        testsupport::ExpectMainScreen(s.machine().screen, DrawnLater);
        EXPECT_EQ(s.Text(14, 3, 3), "[1]");
        EXPECT_EQ(s.Text(63, 3, 5), "[  0]");
        EXPECT_EQ(s.Text(73, 10, 2), "\xDB\xDB");
        EXPECT_EQ(s.Attr(73, 10) & 0x0F, 8);
        EXPECT_STREQ(SearchPattern, "*.*");
        EXPECT_TRUE(s.machine().mouse.PointerVisible());
    });
    Run();
    EXPECT_EQ(s.machine().screen.Mode(), 3);
    EXPECT_EQ(Written(), Defaults);
}

TEST_F(MainLoopTest, SettingsFromTheFileAreShownChangedByTheButtonsAndWrittenBack) {
    PutConfig("[Timeout Delay]\r\n100\r\n[Search Pattern]\r\n*.86p\r\n[Lpt#]\r\n2\r\n[Trans "
              "Delay]\r\n42\r\n");
    s.Then([&] {
         EXPECT_EQ(s.Text(14, 3, 3), "[2]");
         EXPECT_EQ(s.Text(63, 3, 5), "[ 42]");
     })
        .Click(button::DelayUp)
        .Click(button::PortUp)
        .Click(button::PortUp)
        .Then([&] {
            EXPECT_EQ(s.Text(14, 3, 3), "[3]");
            EXPECT_EQ(s.Text(63, 3, 5), "[ 43]");
        });
    Run();
    EXPECT_EQ(Written(),
              "[Timeout Delay]\n100\n[Search Pattern]\n*.86p\n[Lpt#]\n3\n[Trans Delay]\n43");
}

TEST_F(MainLoopTest, ClicksWorkAtOnceAfterTheTickCountWentBack) {
    // As if the last click had been handled just before the low word of the count wrapped.
    s.Then([] { DoTime = 65000; }).Click(button::DelayUp).Then([] { EXPECT_EQ(TransDelay, 1); });
    Run();
}

TEST_F(MainLoopTest, HoldingAnArrowScrollsOneLinePerTick) {
    for (int i = 0; i < 40; ++i)
        dir.File("f" + std::to_string(100 + i));
    s.Move(button::LocalDown.MidX(), button::LocalDown.MidY()).Press().Wait(10).Release().Then([] {
        EXPECT_GE(LocalTop, 9);
        EXPECT_LE(LocalTop, 12);
    });
    Run();
}

// The low word of the count runs through 65534 and 65535 and wraps while the arrow is held.
TEST_F(MainLoopTest, HoldingAnArrowOverTheWrapStillScrollsOneLinePerTick) {
    for (int i = 0; i < 40; ++i)
        dir.File("f" + std::to_string(100 + i));
    constexpr uint64_t Tick = 8 * 65536 + 65531; // the low word at 65531
    s.Then([&] { s.machine().SetTimeOfDay(Tick * 10'000'000'000ull / 182065 + 1); });
    s.Move(button::LocalDown.MidX(), button::LocalDown.MidY()).Press().Wait(10).Release().Then([] {
        EXPECT_GE(LocalTop, 9);
        EXPECT_LE(LocalTop, 13);
    });
    Run();
}

struct DeleteKeyCase {
    const char *name;
    std::function<void(Session &)> key;
    bool deletes;
};

class DeleteKeys : public MainLoopTest, public ::testing::WithParamInterface<DeleteKeyCase> {};

TEST_P(DeleteKeys, StartTheDeleteCommand) {
    dir.File("a.txt");
    s.RightClick(Session::CellX(15), Session::CellY(12)); // selects every entry
    GetParam().key(s);
    s.Then([&] { EXPECT_EQ(s.Text(31, 11, 6) == "Delete", GetParam().deletes) << s.Text(); });
    Run();
    EXPECT_TRUE(dir.Exists("a.txt")) << "Esc cancels the command";
}

const DeleteKeyCase DeleteKeyCases[] = {
    {"DeleteKey", [](Session &s) { s.Key(pc::scan::Delete); }, true},
    {"UpperCaseS", [](Session &s) { s.Key('S'); }, true},
    {"LowerCaseS", [](Session &s) { s.Key('s'); }, false},
};

INSTANTIATE_TEST_SUITE_P(MainLoop, DeleteKeys, ::testing::ValuesIn(DeleteKeyCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
