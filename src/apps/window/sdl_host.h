#pragma once
// The window: shows the PC's frame scaled to 4:3 with sharp pixels, draws the mouse pointer
// when the driver shows it, turns SDL input into DOS keys and mouse state, plays the speaker.
#include "pc/machine.h"

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace apps {

class SdlHost : public pc::Host {
  public:
    static constexpr int InitialWidth = 960, InitialHeight = 720;
    static constexpr int MinimumWidth = 640, MinimumHeight = 480;
    // Longest wait for an event when idle: any event ends it at once, and every wake-up costs
    // SDL and X some 70 us, so it is as long as the tick-driven waits of the program allow.
    static constexpr uint32_t IdleWaitMs = 20;
    static constexpr uint32_t FrameMs = 16;      // at most about 60 frames a second
    static constexpr uint32_t BusyPumpMs = 1;    // events are taken this often from input polls
    static constexpr uint32_t ResponsiveMs = 10; // and this often from tick reads
    static constexpr uint32_t ButtonHoldMs = 40; // the least time a button stays down or up

    // Opens the window (and the audio, where there is a device); nullptr and a reason on failure,
    // among them no display, unless SDL_VIDEODRIVER asks for a driver without one.
    static std::unique_ptr<SdlHost> Open(std::string &error);
    ~SdlHost() override;
    SdlHost(const SdlHost &) = delete;
    SdlHost &operator=(const SdlHost &) = delete;

    void PumpEvents(bool idle) override;
    void Present() override;
    void SpeakerChanged(int hz) override;

  private:
    SdlHost() = default;
    bool Init(std::string &error);
    void OpenAudio();
    static void FillAudio(void *self, Uint8 *stream, int length);
    void SilenceIfDone();

    void Take(const SDL_Event &event);
    void Fetch();   // SDL's events into the queue
    void Wait();    // for an event, or for the queue's turn
    void Deliver(); // the queue's events that are due
    void TakeKeyDown(const SDL_KeyboardEvent &key);
    void MovePointer(int windowX, int windowY);
    SDL_Rect FrameRect() const; // where the 4:3 frame lies in the window
    bool FrameChanged() const;  // the screen or the pointer differs from what is shown
    int WaitMs() const;
    void Render();
    void RenderIfChanged();
    void UpdateTitle();

    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *texture_ = nullptr;
    std::vector<uint32_t> pixels_;
    uint64_t shownVersion_ = UINT64_MAX;
    int shownPointer_[3] = {-1, -1, -1}; // visible, x, y
    uint32_t lastFrame_ = 0, lastPump_ = 0;
    std::deque<SDL_Event> queued_; // taken from SDL, not yet delivered
    uint32_t holdUntil_ = 0;       // events wait until then after a button change
    int titledLpt_ = 0;
    int pointerX_ = 0, pointerY_ = 0; // in the window, as last seen
    bool closing_ = false;
    bool noDisplay_ = false; // a video driver without a display: idle waits just sleep

    // The speaker as the sound device plays it; guarded by the device's lock.
    struct Speaker {
        int hz = 0;         // now; 0 is off
        int tone = 0;       // the last tone switched on
        int owed = 0;       // samples of it still to play, however soon it was switched off
        double phase = 0;   // of the square wave, 0..1
        bool silent = true; // the device was last given nothing but silence
    };
    SDL_AudioDeviceID audio_ = 0;
    int audioRate_ = 0;
    bool playing_ = false; // the device runs (it is paused while the speaker is silent)
    Speaker speaker_;
};

} // namespace apps
