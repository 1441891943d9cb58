#pragma once
// The window: shows the PC's frame scaled to 4:3 with sharp pixels, draws the mouse pointer
// when the driver shows it, turns SDL input into DOS keys and mouse state, plays the speaker.
#include "pc/machine.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hosts {

class SdlHost : public pc::Host {
  public:
    static constexpr int InitialWidth = 960, InitialHeight = 720;
    static constexpr uint32_t IdleWaitMs = 10;   // longest wait for an event when idle
    static constexpr uint32_t FrameMs = 16;      // at most about 60 frames a second
    static constexpr uint32_t ResponsiveMs = 10; // events are taken this often while busy

    // Opens the window (and the audio, where there is a device); nullptr and a reason on failure.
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

    void Take(const SDL_Event &event);
    void TakeKeyDown(const SDL_KeyboardEvent &key);
    void MovePointer(int windowX, int windowY);
    SDL_Rect FrameRect() const; // where the 4:3 frame lies in the window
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
    int titledLpt_ = 0;
    bool closing_ = false;

    SDL_AudioDeviceID audio_ = 0;
    int audioRate_ = 0;
    std::atomic<int> hz_{0};     // the speaker now; 0 is off
    std::atomic<int> toneHz_{0}; // the last tone switched on
    std::atomic<unsigned> onsets_{0};
    unsigned heardOnsets_ = 0;   // the audio thread's own, from here on
    int burst_ = 0;           // samples still to play of a tone already switched off
    double phase_ = 0;
};

} // namespace hosts
