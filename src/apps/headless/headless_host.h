#pragma once
// The host without a window: plays a script of input events against the program on a virtual
// clock, and dumps the screen as text and as PNG.
#include "pc/machine.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace apps {

// The screen's characters as 25 lines of 80, code page 437 shown as UTF-8.
std::string TextDump(const pc::Screen &screen);
// The screen's attributes as 25 lines of 80 two-digit hex numbers.
std::string AttrDump(const pc::Screen &screen);
class HeadlessHost : public pc::Host {
  public:
    static constexpr int Left = pc::MouseDriver::Left, Right = pc::MouseDriver::Right,
                         Middle = pc::MouseDriver::Middle;
    // A quick hand: every event comes this long after the one before, so a press is seen
    // before its release and two clicks fall on different ticks.
    static constexpr uint64_t EventGapMicros = 60'000;
    // How far an idle poll moves the clock towards the next event, as a window waits for one.
    static constexpr uint64_t IdleStepMicros = 10'000;
    // How long the program may go on once the script is played and Esc keeps coming.
    static constexpr uint64_t GiveUpMicros = 60'000'000;

    explicit HeadlessHost(pc::VirtualClock &clock);

    // The script, played in this order.
    void Move(int x, int y);
    void Press(int button);
    void Release(int button);
    void Key(uint8_t character);        // a key with a character code
    void ExtendedKey(uint8_t scancode); // a key without one: 0, then the scan code
    void CtrlDown();
    void CtrlUp();
    void Wait(unsigned ticks);
    void Then(std::function<void()> checkpoint); // runs at this point of the script

    void PumpEvents(bool idle) override;
    void Present() override;

  private:
    using Action = std::function<void(pc::Machine &)>;
    struct Event {
        uint64_t delay; // after the event before
        Action action;
    };

    void Add(Action action, uint64_t delay = EventGapMicros);
    void GiveUpIfStuck();

    pc::VirtualClock &clock_;
    std::deque<Event> script_;
    uint64_t last_ = 0; // when the last event was delivered
    std::optional<uint64_t> playedAt_;
};

} // namespace apps
