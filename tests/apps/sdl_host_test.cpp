// The window's host: SDL's keys, text, pointer and window turned into the PC's, and opening
// without a display or a sound device.
#include "apps/window/sdl_host.h"
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The window's input, on SDL's dummy video driver: events are pushed as the desktop would send
// them.
class SdlHostTest : public ::testing::Test {
  protected:
    // The drivers have to be chosen before Open starts SDL. If Open fails, the ASSERT ends the
    // set-up and the test body is not run, so the tests can use host and machine without checking
    // them.
    void SetUp() override {
        // This stays set for the rest of the process, which is why the SdlHostOpen tests below
        // first take it away.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        host = apps::SdlHost::Open(error);
        ASSERT_TRUE(host) << error;
        machine = std::make_unique<pc::Machine>(clock, *host);
    }

    // SDL copies the event into its queue. Nothing reaches the machine until the host pumps.
    void Push(SDL_Event event) { SDL_PushEvent(&event); }

    void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym = {scancode, sym, mod, 0};
        Push(event);
    }

    void PushButton(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        Push(event);
    }

    // Pumps once and then empties the keyboard, so each call returns only what came since the last
    // one. A key without a character shows up as two entries, 0 and its code.
    std::vector<int> Codes() {
        host->PumpEvents(true);
        std::vector<int> codes;
        while (machine->keyboard.HasKey())
            codes.push_back(machine->keyboard.TakeKey());
        return codes;
    }

    // Status fills in the position too, which is not wanted here. In the word returned, the right
    // button is 2.
    int ButtonWord() {
        int buttons, x, y;
        machine->mouse.Status(buttons, x, y);
        return buttons;
    }

    // The order matters: members are destroyed last to first, so the machine goes before the host
    // and the clock it was built on.
    pc::VirtualClock clock;
    std::unique_ptr<apps::SdlHost> host;
    std::unique_ptr<pc::Machine> machine;
};

// One key press and all that it should put in the keyboard: a single code for a character, 0 and a
// second code for a special key, or nothing where the character arrives as a text event instead.
struct KeyCase {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Uint16 mod;
    std::vector<int> codes;
};

class SdlKeys : public SdlHostTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SdlKeys, GiveTheDosCodes) {
    const KeyCase &c = GetParam();
    PushKey(SDL_KEYDOWN, c.scancode, c.sym, c.mod);
    EXPECT_EQ(Codes(), c.codes);
}

// Each KeyCase runs as a test of its own, with a new host and machine. Delete and the keypad's
// period share the code 83, and Ctrl with A gives 1, the letter's place in the alphabet.
INSTANTIATE_TEST_SUITE_P(
    Window, SdlKeys,
    ::testing::Values(KeyCase{SDL_SCANCODE_DELETE, SDLK_DELETE, 0, {0, 83}},
                      KeyCase{SDL_SCANCODE_RETURN, SDLK_RETURN, 0, {13}},
                      KeyCase{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, {27}},
                      KeyCase{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, {8}},
                      KeyCase{SDL_SCANCODE_TAB, SDLK_TAB, 0, {9}},
                      KeyCase{SDL_SCANCODE_UP, SDLK_UP, 0, {0, 0x48}},
                      KeyCase{SDL_SCANCODE_F1, SDLK_F1, 0, {0, 0x3B}},
                      KeyCase{SDL_SCANCODE_F12, SDLK_F12, 0, {0, 0x86}},
                      KeyCase{SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, {1}},
                      // the keypad with NumLock off gives the grey keys' codes
                      KeyCase{SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, {0, 83}},
                      KeyCase{SDL_SCANCODE_KP_0, SDLK_KP_0, 0, {0, 0x52}},
                      KeyCase{SDL_SCANCODE_KP_7, SDLK_KP_7, 0, {0, 0x47}},
                      KeyCase{SDL_SCANCODE_KP_1, SDLK_KP_1, 0, {0, 0x4F}},
                      KeyCase{SDL_SCANCODE_KP_9, SDLK_KP_9, 0, {0, 0x49}},
                      KeyCase{SDL_SCANCODE_KP_3, SDLK_KP_3, 0, {0, 0x51}},
                      KeyCase{SDL_SCANCODE_KP_8, SDLK_KP_8, 0, {0, 0x48}},
                      KeyCase{SDL_SCANCODE_KP_2, SDLK_KP_2, 0, {0, 0x50}},
                      KeyCase{SDL_SCANCODE_KP_4, SDLK_KP_4, 0, {0, 0x4B}},
                      KeyCase{SDL_SCANCODE_KP_6, SDLK_KP_6, 0, {0, 0x4D}},
                      KeyCase{
                          SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, {}}, // its digit comes as text
                      KeyCase{SDL_SCANCODE_A, SDLK_a, 0, {}})); // its character comes as text

TEST_F(SdlHostTest, TextGivesItsCharacters) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The two escaped bytes are one character in UTF-8. Both have to be dropped: reading byte by
    // byte would turn them into two wrong keys.
    strcpy(event.text.text, "aZ\xC3\x9F!"); // ß has no key here
    Push(event);
    EXPECT_EQ(Codes(), (std::vector<int>{'a', 'Z', '!'}));
}

// Port 60 holds the last key event: a key's number when it goes down, and that number plus 0x80
// when it comes up, so Ctrl goes from 0x1D to 0x9D.
TEST_F(SdlHostTest, CtrlShowsInPort60UntilAnotherKey) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    // Called for its pump; the codes it returns are of no interest here.
    Codes();
    EXPECT_EQ(machine->In(0x60), 0x1D);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    Codes();
    EXPECT_EQ(machine->In(0x60), 0x9D);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_S, SDLK_s);
    Codes();
    EXPECT_EQ(machine->In(0x60), 0x1F);
}

// The 960x720 window shows the 640x350 frame whole.
TEST_F(SdlHostTest, PointerPositionIsInTheFrame) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 480;
    // The lowest row of the window. 719 * 350 / 720 is 349.5, cut to 349, the last row of the
    // frame; across, 480 * 640 / 960 is 320.
    event.motion.y = 720 - 1;
    Push(event);
    host->PumpEvents(true);
    EXPECT_EQ(machine->mouse.X(), 320);
    EXPECT_EQ(machine->mouse.Y(), 349);
}

// The window is kept large enough for every row to show, and after a resize the pointer is
// drawn where it stands in the new frame.
TEST_F(SdlHostTest, ResizingKeepsTheTextReadableAndMovesThePointer) {
    // SDL numbers windows from 1, and the host's is the first.
    SDL_Window *window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    // Asks for less than the smallest size allowed and should get 640x480 instead.
    SDL_SetWindowSize(window, 320, 240);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    // Back to a known size, pumped before the motion is pushed, so that the position is worked out
    // for 960x720.
    SDL_SetWindowSize(window, 960, 720);
    host->PumpEvents(true);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 480;
    motion.motion.y = 719;
    Push(motion);
    host->PumpEvents(true);
    // No motion follows this resize. The pointer is still at 480, 719 in the window, which is now
    // 480 * 640 / 1920 = 160 and 719 * 350 / 1440 = 174 in the frame.
    SDL_SetWindowSize(window, 1920, 1440);
    host->PumpEvents(true);
    EXPECT_EQ(machine->mouse.X(), 160);
    EXPECT_EQ(machine->mouse.Y(), 174);
}

// Both events are in the queue before the first pump. If that pump applied them together, a
// program polling the mouse would miss the click.
TEST_F(SdlHostTest, ClickOfNoLengthIsSeenDown) {
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 30, 40);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 30, 40);
    host->PumpEvents(true);
    EXPECT_EQ(ButtonWord(), 2);
    // The release may take several pumps to show. The limit makes a button that stays down fail
    // the test instead of hanging it.
    for (int pumps = 0; ButtonWord() != 0 && pumps < 100; ++pumps)
        host->PumpEvents(true);
    EXPECT_EQ(ButtonWord(), 0);
}

TEST_F(SdlHostTest, ClosingTheWindowTypesEsc) {
    SDL_Event event{};
    event.type = SDL_QUIT;
    Push(event);
    EXPECT_EQ(Codes(), std::vector<int>{27});
    // No second quit was pushed: one closing gives Esc again at the next pump, so a program that
    // needs several to leave gets them.
    EXPECT_EQ(Codes(), std::vector<int>{27});
}

// Tools that find a window by its name (xdotool search --name Tarvik) read the title as plain
// text.
TEST_F(SdlHostTest, TheTitleNamesThePortInPlainText) {
    SDL_Window *window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    std::string title = SDL_GetWindowTitle(window);
    // The title may start as the bare name and gain the port only after some pumps, again with a
    // limit.
    for (int pumps = 0; title == "Tarvik" && pumps < 100; ++pumps) {
        host->PumpEvents(true);
        title = SDL_GetWindowTitle(window);
    }
    EXPECT_EQ(title, "Tarvik - LPT1: not connected");
}

// Restores the variables a test takes away.
struct SavedEnvironment {
    explicit SavedEnvironment(std::vector<std::string> names) {
        for (const std::string &name : names) {
            const char *value = std::getenv(name.c_str());
            // The value is copied before unsetenv, since getenv's pointer may not outlast it. An
            // unset variable is kept as nullopt, which is different from one set to nothing.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name.c_str());
        }
    }
    // Runs however the test is left, by a failed ASSERT or a skip too. A variable that was not set
    // before is removed, even if the test has set it since.
    ~SavedEnvironment() {
        for (const auto &[name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// It names the display it tried, and where the commands that need none are.
TEST(SdlHostOpen, WithoutADisplaySaysSo) {
    struct Case {
        const char *display, *said;
    } cases[] = {
        {nullptr, "(neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {":97", "(DISPLAY=:97 could not be opened)"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.said);
        // Made anew for each case, so what one case sets is gone before the next. SDL_VIDEODRIVER
        // has to go as well: with the dummy driver Open would need no display.
        SavedEnvironment away({"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
        if (k.display) setenv("DISPLAY", k.display, 1);
        std::string error;
        std::unique_ptr<apps::SdlHost> host = apps::SdlHost::Open(error);
        // The skip returns from the whole test, not just from this case.
        if (host) GTEST_SKIP() << "this machine has a display without DISPLAY (a console)";
        EXPECT_EQ("there is no display " + std::string(k.said) +
                      "; the commands need none: see tarvik --help",
                  error);
    }
}

// Only one line of ours, whatever the sound libraries would print.
TEST(SdlHostOpen, WithoutASoundDeviceRunsSilentWithOneLine) {
    SavedEnvironment away({"SDL_VIDEODRIVER", "SDL_AUDIODRIVER"});
    // The video must work, so that sound is the only thing missing.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    // Without its configuration ALSA finds no device, even on a machine that has one.
    setenv("ALSA_CONFIG_PATH", "/nonexistent", 1);
    testing::internal::CaptureStderr();
    std::string error;
    std::unique_ptr<apps::SdlHost> host = apps::SdlHost::Open(error);
    // The capture ends before the checks, so that their own messages are not swallowed.
    std::string said = testing::internal::GetCapturedStderr();
    unsetenv("ALSA_CONFIG_PATH");
    ASSERT_TRUE(host) << error;
    // An rfind from position 0 can match only at the start, so 0 means that the output begins with
    // these words.
    EXPECT_EQ(said.rfind("tarvik: no sound device", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

} // namespace
