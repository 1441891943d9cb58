/*
 * Feeds synthetic SDL events to a host opened on the dummy drivers and checks what the emulated
 * machine then shows on its keyboard, port 0x60 and mouse. A pushed event only waits in SDL's
 * queue, so each test pushes first, pumps the host next and reads the machine last. The fixture
 * builds a new clock, host and machine for every test, so no machine state carries over.
 */
#include "hosts/sdl_host.h"
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The window's input, on SDL's dummy video driver: events are pushed as the desktop would send
// them.
class SdlHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL reads these when its subsystems start, so they must be set before Open; the 1
        // replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        host = hosts::SdlHost::Open(error);
        // A null host ends SetUp here, before the next line would dereference it.
        ASSERT_TRUE(host) << error;
        machine = std::make_unique<pc::Machine>(clock, *host);
    }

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

    // Pumps once, then empties the keyboard, so a second call returns only codes that arrived
    // after the first. Tests that just need the pump ignore the result.
    std::vector<int> Codes() {
        host->PumpEvents(true);
        std::vector<int> codes;
        while (machine->keyboard.HasKey())
            codes.push_back(machine->keyboard.TakeKey());
        return codes;
    }

    int ButtonWord() {
        int buttons, x, y;
        machine->mouse.Status(buttons, x, y);
        return buttons;
    }

    // The machine is built from the clock and the host, so it is declared last and destroyed
    // first.
    pc::VirtualClock clock;
    std::unique_ptr<hosts::SdlHost> host;
    std::unique_ptr<pc::Machine> machine;
};

// One key press and the complete code sequence it must give; an empty list means the press alone
// types nothing.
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

// Keys without a character give two codes, 0 and then a scan code, as Delete gives 0, 83. Ctrl+A
// gives 1.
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
                      KeyCase{SDL_SCANCODE_A, SDLK_a, 0, {}})); // its character comes as text

TEST_F(SdlHostTest, TextGivesItsCharacters) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // C3 9F is one character in UTF-8; both bytes must be dropped without losing the '!' after
    // them.
    strcpy(event.text.text, "aZ\xC3\x9F!"); // ß has no key here
    Push(event);
    EXPECT_EQ(Codes(), (std::vector<int>{'a', 'Z', '!'}));
}

// The port keeps the last scan code: 0x1D for the press, 0x9D (the same with bit 7 set) for the
// release, then 0x1F for S.
TEST_F(SdlHostTest, CtrlShowsInPort60UntilAnotherKey) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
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
    // The last window row scales to 719 * 350 / 720 = 349.5, which must come out as frame row 349.
    event.motion.y = 720 - 1;
    Push(event);
    host->PumpEvents(true);
    EXPECT_EQ(machine->mouse.X(), 320);
    EXPECT_EQ(machine->mouse.Y(), 349);
}

// Both events are queued before the first pump, which must still report the button as down. The
// release may take further pumps, capped at 100 so a stuck button fails the test instead of
// hanging it.
TEST_F(SdlHostTest, ClickOfNoLengthIsSeenDown) {
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 30, 40);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 30, 40);
    host->PumpEvents(true);
    EXPECT_EQ(ButtonWord(), 2);
    for (int pumps = 0; ButtonWord() != 0 && pumps < 100; ++pumps)
        host->PumpEvents(true);
    EXPECT_EQ(ButtonWord(), 0);
}

TEST_F(SdlHostTest, ClosingTheWindowTypesEsc) {
    SDL_Event event{};
    event.type = SDL_QUIT;
    Push(event);
    EXPECT_EQ(Codes(), std::vector<int>{27});
    // No second event is pushed, so Esc has to be typed again on a later pump.
    EXPECT_EQ(Codes(), std::vector<int>{27});
}

} // namespace
