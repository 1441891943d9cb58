#pragma once
// The PC the commands run on: it shows nothing, and nobody sits at it.
#include "pc/clock.h"
#include "pc/machine.h"

#include <cstdint>
#include <string>

namespace apps {

// Whenever the program waits for a key, it gets the one answer to every question it asks: Enter
// (replace the file) or Esc (leave it). With progress on, it shows how a transfer goes on standard
// error: what, the bytes so far of how many, and their rate, in one line replaced in place and
// cleared at the end. It makes the pause after a port's reset only where the port's lines need it
// to settle.
class CommandHost : public pc::Host {
  public:
    enum Answer : uint8_t { Replace = 13, Keep = 27 };

    CommandHost(pc::Clock &clock, Answer answer, bool progress)
        : clock_(clock), answer_(answer), progress_(progress) {}

    void PumpEvents(bool idle) override;
    void Present() override;
    unsigned Pause(unsigned ms) override;

    // Counts the bits on every port, attached now or later.
    void CountBits(pc::Ports &ports);
    // The progress of what, from now: total bytes, or 0 when not known before.
    void Follow(const std::string &what, uint64_t total);
    // The progress line cleared.
    void Stop();

  private:
    void Show();

    pc::Clock &clock_;
    Answer answer_;
    bool progress_, following_ = false;
    std::string what_;
    uint64_t total_ = 0, bits_ = 0, startBits_ = 0, start_ = 0, shown_ = 0;
};

} // namespace apps
