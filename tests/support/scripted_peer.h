#pragma once
#include "pc/parport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace testsupport {

// The calculator's end of the cable, played from a script: it takes in each packet the PC
// sends, hands it to the test's answer function and sends back what that returns. Every bit
// completes at once; an empty answer leaves the PC waiting, as a silent calculator would.
class ScriptedPeer : public pc::ParallelPort {
  public:
    using Packet = std::vector<uint8_t>;
    using Answer = std::function<Packet(const Packet &)>;

    explicit ScriptedPeer(Answer answer);

    void WriteData(uint8_t value) override;
    uint8_t ReadStatus() override;
    void WriteControl(uint8_t) override {}

    const std::vector<uint8_t> &Received() const { return received_; } // every byte, in order
    const std::vector<Packet> &Packets() const { return packets_; }

  private:
    enum class State { Idle, Acknowledged, Pulled, Released };

    void Step();
    void Listen();
    void Speak();
    void TakeBit(int bit);
    void TakeByte(uint8_t byte);
    bool PcPullsA() const { return !(data_ & 1); }
    bool PcPullsB() const { return !(data_ & 2); }

    Answer answer_;
    uint8_t data_ = 3;
    bool pullA_ = false, pullB_ = false;
    State state_ = State::Idle;
    int bit_ = 0, bitCount_ = 0;
    uint8_t byte_ = 0;
    Packet packet_;
    std::deque<uint8_t> outbox_;
    std::vector<uint8_t> received_;
    std::vector<Packet> packets_;
};

// The calculator's packets, machine byte 0x86.
ScriptedPeer::Packet Header(uint8_t id, uint16_t length = 0);
ScriptedPeer::Packet DataPacket(uint8_t id, const std::vector<uint8_t> &data);
ScriptedPeer::Packet Concat(ScriptedPeer::Packet first, const ScriptedPeer::Packet &second);

} // namespace testsupport
