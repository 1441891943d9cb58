#pragma once
// A calculator played from a script, packet by packet.
#include "pc/clock.h"
#include "pc/parport.h"
#include "tests/support/bit_peer.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

// The calculator's end of the cable, played from a script: it takes in each packet the PC
// sends, hands it to the test's answer function and sends back what that returns. Every bit
// completes at once; an empty answer leaves the PC waiting, as a silent calculator would.
// The bits go through a well-behaved Cable, so both test peers keep one handshake.
class ScriptedPeer : public pc::ParallelPort {
  public:
    using Packet = std::vector<uint8_t>;
    using Answer = std::function<Packet(const Packet &)>;

    explicit ScriptedPeer(Answer answer);
    // Its cable calls back into it.
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;

    void WriteData(uint8_t value) override { cable_.WriteData(value); }
    uint8_t ReadStatus() override { return cable_.ReadStatus(); }
    void WriteControl(uint8_t value) override { cable_.WriteControl(value); }

    // Begins to send on its own, as a calculator does from its LINK menu.
    void Start(const Packet &packet) { cable_.Queue(packet); }

    // Every byte, in order.
    const std::vector<uint8_t> &Received() const { return cable_.Received(); }
    const std::vector<Packet> &Packets() const { return packets_; }

  private:
    void TakeByte(uint8_t byte);

    Answer answer_;
    pc::VirtualClock still_; // a peer without a step time never waits, so no time need pass
    BitPeer cable_{still_};
    Packet packet_;
    std::vector<Packet> packets_;
};

// The calculator's packets, machine byte 0x86.
ScriptedPeer::Packet Header(uint8_t id, uint16_t length = 0);
ScriptedPeer::Packet DataPacket(uint8_t id, const std::vector<uint8_t> &data);
ScriptedPeer::Packet Concat(ScriptedPeer::Packet first, const ScriptedPeer::Packet &second);

} // namespace testsupport
