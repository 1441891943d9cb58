#include "apps/window/sdl_host.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace apps {

namespace {

using pc::Screen;

// The pointer, drawn in the frame's pixels: X outline, o fill, blank transparent.
// clang-format off
constexpr const char *Arrow[] = {
    "X",
    "XX",
    "XoX",
    "XooX",
    "XoooX",
    "XooooX",
    "XoooooX",
    "XooooooX",
    "XoooooooX",
    "XooooooooX",
    "XoooooXXXXX",
    "XooXooX",
    "XoX XooX",
    "XX  XooX",
    "X    XooX",
    "     XooX",
    "      XX",
};
// clang-format on

constexpr int16_t Volume = 3000;

// SDL's buttons the mouse driver has, and its numbers for them.
constexpr std::pair<uint8_t, int> MouseButtons[] = {{SDL_BUTTON_LEFT, pc::MouseDriver::Left},
                                                    {SDL_BUTTON_RIGHT, pc::MouseDriver::Right},
                                                    {SDL_BUTTON_MIDDLE, pc::MouseDriver::Middle}};

// What the system's libraries print to standard error while SDL probes for a display or a
// sound device ("cannot find card '0'") goes nowhere; what matters is said once, by us.
class QuietStandardError {
  public:
    QuietStandardError() : saved_(dup(STDERR_FILENO)) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError &) = delete;
    QuietStandardError &operator=(const QuietStandardError &) = delete;

  private:
    int saved_;
};

// The displays the environment names, which SDL tried.
std::string DisplaysTried() {
    std::vector<std::string> tried;
    for (const char *name : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char *value = std::getenv(name); value && *value)
            tried.push_back(std::string(name) + "=" + value);
    if (tried.empty()) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return (tried.size() == 2 ? tried[0] + " and " + tried[1] : tried[0]) + " could not be opened";
}

// SDL falls back to these when there is no display; a user may still ask for them.
bool NoDisplayDriver(const std::string &driver) {
    return driver == "dummy" || driver == "offscreen";
}

// With NumLock off the keypad's keys are the editing keys, as on a PC; with it on they type
// their digits as text.
uint8_t KeypadScanCode(const SDL_Keysym &key) {
    if (key.mod & KMOD_NUM) return 0;
    switch (key.scancode) {
    case SDL_SCANCODE_KP_7:
        return pc::scan::Home;
    case SDL_SCANCODE_KP_8:
        return pc::scan::Up;
    case SDL_SCANCODE_KP_9:
        return pc::scan::PageUp;
    case SDL_SCANCODE_KP_4:
        return pc::scan::Left;
    case SDL_SCANCODE_KP_6:
        return pc::scan::Right;
    case SDL_SCANCODE_KP_1:
        return pc::scan::End;
    case SDL_SCANCODE_KP_2:
        return pc::scan::Down;
    case SDL_SCANCODE_KP_3:
        return pc::scan::PageDown;
    case SDL_SCANCODE_KP_0:
        return pc::scan::Insert;
    case SDL_SCANCODE_KP_PERIOD:
        return pc::scan::Delete;
    default:
        return 0;
    }
}

// The set-1 scan code of a key; keys that type an ASCII character go by that character.
uint8_t ScanCode(const SDL_Keysym &key) {
    if (uint8_t keypad = KeypadScanCode(key)) return keypad;
    switch (key.scancode) {
    case SDL_SCANCODE_ESCAPE:
        return pc::scan::Esc;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return pc::scan::Enter;
    case SDL_SCANCODE_BACKSPACE:
        return pc::scan::Backspace;
    case SDL_SCANCODE_TAB:
        return pc::scan::Tab;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return pc::scan::Ctrl;
    case SDL_SCANCODE_LSHIFT:
        return pc::scan::LeftShift;
    case SDL_SCANCODE_RSHIFT:
        return pc::scan::RightShift;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return pc::scan::Alt;
    case SDL_SCANCODE_CAPSLOCK:
        return pc::scan::CapsLock;
    case SDL_SCANCODE_F11:
        return pc::scan::F11;
    case SDL_SCANCODE_F12:
        return pc::scan::F12;
    case SDL_SCANCODE_HOME:
        return pc::scan::Home;
    case SDL_SCANCODE_UP:
        return pc::scan::Up;
    case SDL_SCANCODE_PAGEUP:
        return pc::scan::PageUp;
    case SDL_SCANCODE_LEFT:
        return pc::scan::Left;
    case SDL_SCANCODE_RIGHT:
        return pc::scan::Right;
    case SDL_SCANCODE_END:
        return pc::scan::End;
    case SDL_SCANCODE_DOWN:
        return pc::scan::Down;
    case SDL_SCANCODE_PAGEDOWN:
        return pc::scan::PageDown;
    case SDL_SCANCODE_INSERT:
        return pc::scan::Insert;
    case SDL_SCANCODE_DELETE:
        return pc::scan::Delete;
    default:
        break;
    }
    if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F10)
        return static_cast<uint8_t>(pc::scan::F1 + (key.scancode - SDL_SCANCODE_F1));
    return key.sym > 0 && key.sym < 128 ? pc::scan::ForChar(static_cast<uint8_t>(key.sym)) : 0;
}

// The second code of a key without a character (by its scan code), or 0 for a key that has one
// (or none at all).
uint8_t ExtendedCode(uint8_t scancode) {
    if (scancode == pc::scan::F11) return pc::scan::F11Code;
    if (scancode == pc::scan::F12) return pc::scan::F12Code;
    bool function = scancode >= pc::scan::F1 && scancode <= pc::scan::F10;
    bool editing = scancode >= pc::scan::Home && scancode <= pc::scan::Delete;
    return function || editing ? scancode : 0;
}

// The character a key types by itself, without text input: the control keys and Ctrl+letter.
uint8_t ControlCharacter(const SDL_Keysym &key) {
    switch (key.sym) {
    case SDLK_ESCAPE:
        return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    }
    if ((key.mod & KMOD_CTRL) && key.sym >= SDLK_a && key.sym <= SDLK_z)
        return static_cast<uint8_t>(key.sym - SDLK_a + 1);
    return 0;
}

} // namespace

std::unique_ptr<SdlHost> SdlHost::Open(std::string &error) {
    std::unique_ptr<SdlHost> host(new SdlHost);
    if (!host->Init(error)) return nullptr;
    return host;
}

bool SdlHost::Init(std::string &error) {
    // The title is UTF-8, which X passes on only in a UTF-8 locale; the character classes of
    // single bytes stay those of the C locale.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    bool initialised;
    {
        QuietStandardError quiet;
        initialised = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    if (!initialised) {
        error = SDL_GetError();
        return false;
    }
    // Without a display SDL's event wait polls every millisecond, and no event can come anyway.
    std::string driver = SDL_GetCurrentVideoDriver();
    noDisplay_ = NoDisplayDriver(driver);
    if (noDisplay_ && !std::getenv("SDL_VIDEODRIVER")) {
        error = "there is no display (" + DisplaysTried() +
                "); the commands need none: see tarvik --help";
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window_ = SDL_CreateWindow("Tarvik", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               InitialWidth, InitialHeight, SDL_WINDOW_RESIZABLE);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, Screen::Width, Screen::Height);
    if (!texture_) {
        error = SDL_GetError();
        return false;
    }
    // Any smaller and nearest scaling drops rows of text.
    SDL_SetWindowMinimumSize(window_, MinimumWidth, MinimumHeight);
    SDL_ShowCursor(SDL_DISABLE);
    pixels_.resize(Screen::Width * Screen::Height);
    OpenAudio();
    return true;
}

// Without a sound device the program runs silent, and says so in one line.
void SdlHost::OpenAudio() {
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = FillAudio;
    want.userdata = this;
    {
        QuietStandardError quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (!audio_) {
        std::fprintf(stderr, "tarvik: no sound device (%s); the speaker stays silent.\n",
                     SDL_GetError());
        return;
    }
    audioRate_ = have.freq;
}

SdlHost::~SdlHost() {
    if (audio_) SDL_CloseAudioDevice(audio_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::SpeakerChanged(int hz) {
    if (!audio_) return;
    SDL_LockAudioDevice(audio_);
    speaker_.hz = hz;
    if (hz > 0) {
        speaker_.tone = hz;
        speaker_.owed = audioRate_ / hz;
        speaker_.silent = false;
    }
    SDL_UnlockAudioDevice(audio_);
    if (hz > 0 && !playing_) {
        playing_ = true;
        SDL_PauseAudioDevice(audio_, 0);
    }
}

// A silent speaker stops the sound device, which would otherwise wake the process all the time.
void SdlHost::SilenceIfDone() {
    if (!playing_) return;
    SDL_LockAudioDevice(audio_);
    bool silent = speaker_.silent;
    SDL_UnlockAudioDevice(audio_);
    if (!silent) return;
    playing_ = false;
    SDL_PauseAudioDevice(audio_, 1);
}

// A square wave at the speaker's frequency. A tone switched off before the sound card asked for
// it (the 1 ms click) still plays one whole period, so it is heard as the click it was.
void SdlHost::FillAudio(void *userdata, Uint8 *stream, int length) {
    SdlHost &self = *static_cast<SdlHost *>(userdata);
    Speaker &speaker = self.speaker_;
    auto *out = reinterpret_cast<int16_t *>(stream);
    for (int i = 0; i < length / 2; ++i) {
        int hz = speaker.hz > 0 ? speaker.hz : speaker.owed > 0 ? speaker.tone : 0;
        if (speaker.owed > 0) --speaker.owed;
        if (hz == 0) {
            out[i] = 0;
            continue;
        }
        speaker.phase += double(hz) / self.audioRate_;
        if (speaker.phase >= 1) speaker.phase -= 1;
        out[i] = speaker.phase < 0.5 ? Volume : -Volume;
    }
    speaker.silent = speaker.hz == 0 && speaker.owed == 0;
}

// Asking SDL for events costs some 100 us, so a busy program asks at most every millisecond;
// an idle one waits for the next event.
void SdlHost::PumpEvents(bool idle) {
    RenderIfChanged();
    SilenceIfDone();
    if (idle)
        Wait();
    else if (SDL_GetTicks() - lastPump_ >= BusyPumpMs)
        Fetch();
    Deliver();
    // Closing the window is answered like Esc, so the program ends normally and saves its settings.
    if (closing_ && !pc::Pc().keyboard.HasKey()) pc::Pc().keyboard.Type(27, pc::scan::Esc);
}

void SdlHost::Fetch() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        queued_.push_back(event);
    lastPump_ = SDL_GetTicks();
}

void SdlHost::Wait() {
    uint32_t now = SDL_GetTicks();
    if (!queued_.empty()) {
        if (!SDL_TICKS_PASSED(now, holdUntil_))
            SDL_Delay(std::min<uint32_t>(holdUntil_ - now, WaitMs()));
    } else if (noDisplay_) {
        SDL_Delay(WaitMs());
    } else {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, WaitMs())) queued_.push_back(event);
    }
    Fetch();
}

// The program sees a button only while it is down, and polls it now and then: after a button
// changes, the events behind it wait a moment, so that even a click of no length is seen.
void SdlHost::Deliver() {
    while (!queued_.empty() && SDL_TICKS_PASSED(SDL_GetTicks(), holdUntil_)) {
        SDL_Event event = queued_.front();
        queued_.pop_front();
        Take(event);
        if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
            holdUntil_ = SDL_GetTicks() + ButtonHoldMs;
    }
}

// An idle wait ends when a changed frame that had to wait for its turn is due.
int SdlHost::WaitMs() const {
    if (!FrameChanged()) return IdleWaitMs;
    uint32_t sinceFrame = SDL_GetTicks() - lastFrame_;
    return sinceFrame >= FrameMs ? 1 : std::min<int>(IdleWaitMs, FrameMs - sinceFrame);
}

// While the program is busy (a transfer reads the ticks all the time) the window stays
// responsive and shows the lamps and progress.
void SdlHost::Present() {
    if (SDL_GetTicks() - lastPump_ >= ResponsiveMs)
        PumpEvents(false);
    else
        RenderIfChanged();
}

void SdlHost::Take(const SDL_Event &event) {
    pc::Machine &pc = pc::Pc();
    switch (event.type) {
    case SDL_QUIT:
        closing_ = true;
        break;
    case SDL_WINDOWEVENT:
        shownVersion_ = UINT64_MAX; // resized or uncovered: draw again
        // The pointer stands where it stood in the window, which is elsewhere in a new frame.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) MovePointer(pointerX_, pointerY_);
        break;
    case SDL_MOUSEMOTION:
        MovePointer(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        MovePointer(event.button.x, event.button.y);
        for (auto [sdl, driver] : MouseButtons) {
            if (sdl == event.button.button)
                pc.mouse.Button(driver, event.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
    }
    case SDL_KEYDOWN:
        TakeKeyDown(event.key);
        break;
    case SDL_KEYUP:
        pc.keyboard.Break(ScanCode(event.key.keysym));
        break;
    case SDL_TEXTINPUT:
        for (const char *c = event.text.text; *c; ++c) {
            if (*c >= 32 && *c < 127) pc.keyboard.Type(*c, pc::scan::ForChar(*c));
        }
        break;
    }
}

// Keys with a printable character arrive again as text input; here come the others.
void SdlHost::TakeKeyDown(const SDL_KeyboardEvent &key) {
    pc::Keyboard &keyboard = pc::Pc().keyboard;
    uint8_t scancode = ScanCode(key.keysym);
    keyboard.Make(scancode);
    if (uint8_t extended = ExtendedCode(scancode))
        keyboard.Type(0, extended);
    else if (uint8_t character = ControlCharacter(key.keysym))
        keyboard.Type(character, scancode);
}

SDL_Rect SdlHost::FrameRect() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    int frameW = std::min(w, h * 4 / 3), frameH = std::min(h, w * 3 / 4);
    return {(w - frameW) / 2, (h - frameH) / 2, std::max(frameW, 1), std::max(frameH, 1)};
}

void SdlHost::MovePointer(int windowX, int windowY) {
    pointerX_ = windowX;
    pointerY_ = windowY;
    SDL_Rect frame = FrameRect();
    int x = (windowX - frame.x) * Screen::Width / frame.w;
    int y = (windowY - frame.y) * Screen::Height / frame.h;
    pc::Pc().mouse.Move(x, y);
}

bool SdlHost::FrameChanged() const {
    const pc::Machine &pc = pc::Pc();
    int pointer[3] = {pc.mouse.PointerVisible(), pc.mouse.X(), pc.mouse.Y()};
    return pc.screen.Version() != shownVersion_ || !std::equal(pointer, pointer + 3, shownPointer_);
}

void SdlHost::RenderIfChanged() {
    uint32_t now = SDL_GetTicks();
    if (now - lastFrame_ < FrameMs) return;
    const pc::Machine &pc = pc::Pc();
    if (pc.ChosenLpt() != titledLpt_) UpdateTitle();
    if (!FrameChanged()) return;
    shownVersion_ = pc.screen.Version();
    shownPointer_[0] = pc.mouse.PointerVisible();
    shownPointer_[1] = pc.mouse.X();
    shownPointer_[2] = pc.mouse.Y();
    lastFrame_ = now;
    Render();
}

void SdlHost::Render() {
    const pc::Machine &pc = pc::Pc();
    for (int y = 0; y < Screen::Height; ++y) {
        for (int x = 0; x < Screen::Width; ++x)
            pixels_[y * Screen::Width + x] = 0xFF000000 | pc::Palette[pc.screen.Pixel(x, y)];
    }
    if (pc.mouse.PointerVisible()) {
        for (int row = 0; row < int(std::size(Arrow)); ++row) {
            for (int col = 0; Arrow[row][col]; ++col) {
                int x = pc.mouse.X() + col, y = pc.mouse.Y() + row;
                char dot = Arrow[row][col];
                if (dot == ' ' || x >= Screen::Width || y >= Screen::Height) continue;
                pixels_[y * Screen::Width + x] = dot == 'X' ? 0xFF000000 : 0xFFFFFFFF;
            }
        }
    }
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), Screen::Width * sizeof(uint32_t));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect frame = FrameRect();
    SDL_RenderCopy(renderer_, texture_, nullptr, &frame);
    SDL_RenderPresent(renderer_);
}

namespace {

// SDL names an X window in UTF-8 only, which tools reading the classic name cannot match
// (`xdotool search --name Tarvik` finds nothing); a plain ASCII title is given that name too.
void NameForOlderTools(SDL_Window *window, const std::string &title) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    if (std::any_of(title.begin(), title.end(), [](unsigned char c) { return c >= 0x80; })) return;
    XStoreName(info.info.x11.display, info.info.x11.window, title.c_str());
}

} // namespace

void SdlHost::UpdateTitle() {
    pc::Machine &pc = pc::Pc();
    titledLpt_ = pc.ChosenLpt();
    std::string description = pc.ports.Description(titledLpt_);
    std::string title = "Tarvik - LPT" + std::to_string(titledLpt_) + ": " +
                        (description.empty() ? "not connected" : description);
    SDL_SetWindowTitle(window_, title.c_str());
    NameForOlderTools(window_, title);
}

} // namespace apps
