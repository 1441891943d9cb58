/*
 * Gives link tests a reset program, a text screen and a clock standing on a tick boundary, then
 * lets them plug in peers and read cells back.
 */
#include "tests/support/link_rig.h"

#include "console/console.h"
#include "state/state.h"
#include "tests/support/cell_text.h"

namespace testsupport {

LinkRig::LinkRig() {
    ResetState();
    textmode(16);
    StartAtTick(1000);
}

BitPeer &LinkRig::Wire(int lpt, uint16_t base, PeerBehaviour behaviour) {
    auto cable = std::make_unique<BitPeer>(clock, behaviour);
    // Taken before the move, which leaves cable empty; it is valid only while the port keeps the
    // peer.
    BitPeer &wired = *cable;
    machine.ports.Attach(lpt, base, std::move(cable), "cable");
    return wired;
}

// Adding 182064 before the division rounds up, as rounding down would land in the tick before:
// tick 1000 begins at 54,925,438.7 microseconds, so start is 54,925,439.
void LinkRig::StartAtTick(uint16_t tick, uint64_t micros) {
    // The first microsecond at which the count has reached tick.
    uint64_t start = (uint64_t(tick) * 10'000'000'000ull + 182064) / 182065;
    machine.SetTimeOfDay(start + micros);
}

std::string LinkRig::Text(int col, int row, int length) const {
    return CellText(machine.screen, col, row, length);
}

uint8_t LinkRig::Attr(int col, int row) const {
    return machine.screen.At(col - 1, row - 1).attr;
}

} // namespace testsupport
