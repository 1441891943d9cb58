#pragma once
// The PC the commands run on: it shows nothing, and nobody sits at it.
#include "pc/clock.h"
#include "pc/machine.h"

#include <cstdint>
#include <string>

namespace apps {

// Nobody sits at it: the program's questions are answered through its front end (the commands).
// With progress on, it shows how a transfer goes on standard
// error: what, the bytes so far of how many, and their rate, in one line replaced in place and
// cleared at the end. It makes the pause after a port's reset only where the port's lines need it
// to settle.
class CommandHost : public pc::Host {
  public:
    CommandHost(pc::Clock &clock, bool progress) : clock_(clock), progress_(progress) {}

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
    bool progress_, following_ = false;
    std::string what_;
    uint64_t total_ = 0, bits_ = 0, startBits_ = 0, start_ = 0, shown_ = 0;
};

} // namespace apps
