#pragma once
// A PC on a virtual clock with emulated cables on its printer ports, for tests of the link.
#include "pc/machine.h"
#include "tests/support/bit_peer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Keeps what the speaker did; shows nothing.
class SpeakerHost : public pc::Host {
  public:
    void PumpEvents(bool) override {}
    void SpeakerChanged(int hz) override { tones.push_back(hz); }
    std::vector<int> tones; // every change, 0 for off
};

struct LinkRig {
    static constexpr uint16_t Lpt1 = 0x378, Lpt2 = 0x278;

    pc::VirtualClock clock;
    SpeakerHost host;
    pc::Machine machine{clock, host};

    // Puts the program's state back to its start-up values, the screen in its mode and the
    // clock at the start of a tick.
    LinkRig();
    // A cable on LPT lpt at base, its peer behaving as asked.
    BitPeer &Wire(int lpt, uint16_t base, PeerBehaviour behaviour = {});
    // The time of day at which the tick count reads tick, plus micros.
    void StartAtTick(uint16_t tick, uint64_t micros = 0);

    std::string Text(int col, int row, int length) const; // 1-based, as gotoxy takes them
    uint8_t Attr(int col, int row) const;
};

} // namespace testsupport
