// The main screen's buttons and setting steps, and scrolling the panes' lists.
#include "apps/headless/headless_host.h"
#include "console/console.h"
#include "console/mouse.h"
#include "parallel/calc.h"
#include "pc/machine.h"
#include "shell/buttons.h"
#include "shell/main.h"
#include "state/state.h"
#include "tests/support/cell_text.h"
#include "tests/support/main_buttons.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace button = testsupport::button;

namespace {

// The headless host, hearing the speaker.
struct ListeningHost : apps::HeadlessHost {
    using HeadlessHost::HeadlessHost;
    // Keeps the reported frequencies in the order they come; a 0 stands for the speaker going
    // quiet.
    void SpeakerChanged(int hz) override { tones.push_back(hz); }
    int Clicks() const {
        int clicks = 0;
        // A click is a 300 with a 0 straight after it, so 300, 0, 300, 0 counts two and a 300
        // still sounding at the end counts none. Writing the bound as i + 1 keeps an empty list
        // from wrapping the unsigned size.
        for (size_t i = 0; i + 1 < tones.size(); ++i)
            clicks += tones[i] == 300 && tones[i + 1] == 0;
        return clicks;
    }
    std::vector<int> tones;
};

// The main screen with its buttons; a sentinel in the data-register address shows a port set-up.
class ButtonsTest : public ::testing::Test {
  protected:
    // Out is compared with this value after a click; any other value means the port was set up
    // again.
    static constexpr int16_t NoSetUp = 0x1234;

    // The members below are built before this body runs, so the machine exists when the free
    // functions draw on it. Out is set last, so that nothing in the set-up itself can overwrite
    // the sentinel.
    ButtonsTest() {
        ResetState();
        SetVars();
        textmode(16);
        ShowScreen();
        SetButtons();
        InitMouse();
        ShowMouse();
        Out = NoSetUp;
    }
    ~ButtonsTest() override { LoseVars(); }

    // Column and row count from 1, as for gotoxy.
    std::string Text(int col, int row, int length) const {
        return testsupport::CellText(machine.screen, col, row, length);
    }
    // A left click on (x, y), let go at (x, y) or off the button; DoCheck as the main loop calls
    // it.
    void Click(int x, int y, bool off = false) {
        // The mouse actions are scripted first and take effect as the program polls. With off set,
        // the move to (5, 5) comes between press and release, so the button goes down on the
        // target and up elsewhere.
        host.Move(x, y);
        host.Press(apps::HeadlessHost::Left);
        if (off) host.Move(5, 5);
        host.Release(apps::HeadlessHost::Left);
        // Polls until the scripted press is seen. There is no limit on the loop, so a press that
        // does not arrive would hang the test.
        while (!LeftPressed()) {
        }
        DoCheck(int16_t(MouseX()), int16_t(MouseY()));
    }

    // The order of these three matters: the host refers to the clock and the machine to both, and
    // members are built from top to bottom.
    pc::VirtualClock clock;
    ListeningHost host{clock};
    pc::Machine machine{clock, host};
};

// A point on the screen and the number WhichButton must give for it, 0 for no button.
struct Hit {
    int16_t x, y;
    int button;
};

TEST_F(ButtonsTest, EdgesAreInsideAndTheStripsBetweenBelongToNoButton) {
    // The points sit in pairs on either side of an edge: x = 43 is still button 1 and x = 42 is
    // not, x = 84 is and x = 85 is not. Buttons 14, 18 and 15 touch without a strip between them:
    // at x = 245, y = 124 gives 14 and y = 125 gives 18, and at x = 265 the change from 18 to 15
    // falls between y = 265 and 266.
    const Hit hits[] = {
        {43, 20, 1},    {84, 48, 1},    {42, 20, 0},    {85, 48, 0},    {43, 19, 0},
        {596, 48, 4},   {283, 229, 7},  {283, 230, 0},  {332, 231, 8},  {245, 124, 14},
        {245, 125, 18}, {265, 265, 18}, {265, 266, 15}, {593, 294, 17}, {594, 294, 0},
        {376, 112, 9},  {567, 279, 9},  {0, 0, 0},      {639, 349, 0},  {371, 300, 12},
        {572, 328, 13}, {75, 329, 0},
    };
    for (const Hit &hit : hits)
        EXPECT_EQ(WhichButton(hit.x, hit.y), hit.button) << hit.x << ", " << hit.y;
}

// One click on a step button: the settings before it, then the settings, sounds and screen fields
// expected after it.
struct StepCase {
    const char *name;
    int x, y; // the button's middle
    int lptPort, transDelay;
    bool letGoOff;
    int newPort, newDelay, clicks;
    const char *portField, *delayField; // ? where the field was not written
    bool portSetUp;
};

class Steps : public ButtonsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Steps, MoveTheSettingWithinItsRange) {
    const StepCase &c = GetParam();
    LptPort = int8_t(c.lptPort);
    TransDelay = int16_t(c.transDelay);
    gotoxy(14, 3);
    // Marks both fields after the screen is drawn, so a field that still shows question marks was
    // not written by the click.
    cputs("???");
    gotoxy(63, 3);
    cputs("?????");
    Click(c.x, c.y, c.letGoOff);
    EXPECT_EQ(LptPort, c.newPort);
    EXPECT_EQ(TransDelay, c.newDelay);
    EXPECT_EQ(host.Clicks(), c.clicks);
    // A click reports two tones, 300 and 0, so twice the clicks leaves no room for any other
    // sound.
    EXPECT_EQ(host.tones.size(), size_t(2 * c.clicks)) << "no other sound";
    EXPECT_EQ(Text(14, 3, 3), c.portField);
    EXPECT_EQ(Text(63, 3, 5), c.delayField);
    EXPECT_EQ(Out != NoSetUp, c.portSetUp);
}

constexpr int PortDownX = button::PortDown.MidX(), PortUpX = button::PortUp.MidX();
constexpr int DelayDownX = button::DelayDown.MidX(), DelayUpX = button::DelayUp.MidX();
constexpr int StepY = button::PortDown.MidY();

// A port already at its limit clicks and leaves its field alone, while a delay at its limit clicks
// and is written again. A value from outside the range goes to the nearest limit rather than one
// step down: port 7 becomes 3, not 6, and delay 5000 becomes 999, not 4999. The delay is padded to
// three places, so 42 shows as "[ 42]".
const StepCase StepCases[] = {
    {"PortUp", PortUpX, StepY, 1, 0, false, 2, 0, 0, "[2]", "?????", true},
    {"PortDown", PortDownX, StepY, 3, 0, false, 2, 0, 0, "[2]", "?????", true},
    {"PortDownAtOneOnlyClicks", PortDownX, StepY, 1, 0, false, 1, 0, 1, "???", "?????", false},
    {"PortUpAtThreeOnlyClicks", PortUpX, StepY, 3, 0, false, 3, 0, 1, "???", "?????", false},
    {"PortFromTheFileAboveThreeComesBackAndIsSetUp", PortDownX, StepY, 7, 0, false, 3, 0, 1, "[3]",
     "?????", true},
    {"PortFromTheFileBelowOneComesBackAndIsSetUp", PortDownX, StepY, 0, 0, false, 1, 0, 1, "[1]",
     "?????", true},
    {"PortLetGoOffTheButton", PortUpX, StepY, 1, 0, true, 1, 0, 0, "???", "?????", false},
    {"DelayUp", DelayUpX, StepY, 1, 41, false, 1, 42, 0, "???", "[ 42]", false},
    {"DelayDown", DelayDownX, StepY, 1, 1, false, 1, 0, 0, "???", "[  0]", false},
    {"DelayUpAt999ClicksAndShowsIt", DelayUpX, StepY, 1, 999, false, 1, 999, 1, "???", "[999]",
     false},
    {"DelayDownAt0ClicksAndShowsIt", DelayDownX, StepY, 1, 0, false, 1, 0, 1, "???", "[  0]",
     false},
    {"DelayFromTheFileAbove999IsClamped", DelayDownX, StepY, 1, 5000, false, 1, 999, 1, "???",
     "[999]", false},
    {"DelayLetGoOffTheButton", DelayDownX, StepY, 1, 5, true, 1, 5, 0, "???", "?????", false},
    {"EdgePixelOfTheButton", 147, 20, 1, 0, false, 2, 0, 0, "[2]", "?????", true},
};

INSTANTIATE_TEST_SUITE_P(Buttons, Steps, ::testing::ValuesIn(StepCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ButtonsTest, DeleteWaitsForTheRelease) {
    host.Move(button::Delete.MidX(), button::Delete.MidY());
    host.Press(apps::HeadlessHost::Left);
    // Holds the button for five timer ticks between press and release.
    host.Wait(5);
    host.Release(apps::HeadlessHost::Left);
    while (!LeftPressed()) {
    }
    // Taken once the press has been seen, so the time measured below is what DoCheck spends
    // waiting.
    uint64_t pressed = clock.Micros();
    DoCheck(int16_t(MouseX()), int16_t(MouseY()));
    EXPECT_EQ(host.Clicks(), 1) << "nothing to delete";
    EXPECT_FALSE(LeftPressed());
    // The timer ticks about 18.3 times a second, so five ticks are about 273,224 microseconds of
    // the virtual clock.
    EXPECT_GE(clock.Micros() - pressed, 5 * 1'000'000 / 18.3);
}

// One list pane and its scroll buttons.
struct Pane {
    const char *name;
    // Pointers to the program's own state, so one test body can drive either pane.
    int16_t *top, *count;
    int16_t *box;
    int16_t x; // the scroll column
    int listCol;
    const char *seventh; // the name of entry 6
    void (*fill)(int entries);
    void (*redraw)();
};

void FillLocal(int entries) {
    for (int i = 0; i < entries; ++i) {
        snprintf(Local[i].Name, sizeof Local[i].Name, "F%02d", i);
        Local[i].Type = 2;
    }
    NumLocal = int16_t(entries);
}

void FillRemote(int entries) {
    for (int i = 0; i < entries; ++i) {
        // The remainder keeps the number at two digits, so the name stays three characters long
        // and agrees with NameLength.
        snprintf(Remote[i].Name, 9, "V%02d", i % 100);
        Remote[i].NameLength = 3;
        Remote[i].Type = 0x12;
    }
    NumRemote = int16_t(entries);
}

// The bar's middle column serves for the arrows as well, since Press uses one x for all of them.
const Pane Panes[] = {
    {"PcPane", &LocalTop, &NumLocal, &LocalBox, int16_t(button::LocalBar.MidX()), 11, "F06",
     FillLocal, ReDrawLocal},
    {"CalculatorPane", &RemoteTop, &NumRemote, &RemoteBox, int16_t(button::RemoteBar.MidX()), 48,
     "V06", FillRemote, ReDrawRemote},
};

// The arrows of both panes stand at the same height.
constexpr int16_t UpY = button::LocalUp.MidY(), DownY = button::LocalDown.MidY();
constexpr int16_t AboveY = 126, BelowY = 250; // in the bar, either side of the thumb at the top

class Scrolling : public ButtonsTest, public ::testing::WithParamInterface<Pane> {
  protected:
    // The top goes back to 0 before the redraw, so the pane is drawn from its first entry.
    void Fill(int entries) {
        GetParam().fill(entries);
        *GetParam().top = 0;
        GetParam().redraw();
    }
    int16_t Top() const { return *GetParam().top; }
    // Calls DoCheck directly, with no mouse action scripted, so the button is already up when it
    // looks.
    void Press(int16_t y) { DoCheck(GetParam().x, y); }
};

// Twelve entries fill the pane exactly, so the last possible top is 0.
TEST_P(Scrolling, TwelveEntriesOrFewerDoNotScroll) {
    Fill(12);
    for (int16_t y : {DownY, BelowY, UpY, AboveY}) {
        Press(y);
        EXPECT_EQ(Top(), 0) << y;
    }
}

TEST_P(Scrolling, ArrowsMoveOneLineWithinTheList) {
    Fill(13);
    // With 13 entries the top can be 0 or 1, so the second press on either arrow changes nothing.
    const std::pair<int16_t, int> steps[] = {{DownY, 1}, {DownY, 1}, {UpY, 0}, {UpY, 0}};
    for (auto [y, top] : steps) {
        Press(y);
        EXPECT_EQ(Top(), top) << y;
    }
}

TEST_P(Scrolling, BarPagesTowardsThePress) {
    Fill(30);
    // A press on the bar moves twelve lines. From 0 it goes to 12, then 24 is cut to 30 - 12 = 18,
    // and back up it lands on 6.
    const std::pair<int16_t, int> steps[] = {{BelowY, 12}, {BelowY, 18}, {AboveY, 6}};
    for (auto [y, top] : steps) {
        Press(y);
        EXPECT_EQ(Top(), top) << y;
    }
    EXPECT_EQ(Text(GetParam().listCol, 9, 3), GetParam().seventh) << "the first row shows entry 6";
}

TEST_P(Scrolling, BarPressOnTheThumbsMiddleLineDoesNothing) {
    Fill(30);
    // 133 is 9 * 14 + 7, so the press falls halfway down a 14-line text row, as many rows further
    // down as the box value says.
    Press(int16_t(*GetParam().box * 14 + 133));
    EXPECT_EQ(Top(), 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, Scrolling, ::testing::ValuesIn(Panes),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
