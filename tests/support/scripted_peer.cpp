#include "support/scripted_peer.h"

#include "parallel/calc.h"

#include <utility>

namespace testsupport {

namespace {

bool CarriesData(uint8_t id) {
    return id == VAR || id == DATA || id == REQ || id == RTS || id == EXIT;
}

// A packet is whole after its header, or after its data and checksum when it carries data.
bool Complete(const ScriptedPeer::Packet &packet) {
    if (packet.size() < 4) return false;
    if (!CarriesData(packet[1])) return true;
    return packet.size() == 4u + (packet[2] | packet[3] << 8) + 2;
}

} // namespace

ScriptedPeer::ScriptedPeer(Answer answer) : answer_(std::move(answer)) {}

// The PC may let go of a bit the peer sent and pull its own next one without reading the
// status in between, so that release is seen here. Nothing else moves on a write: an answer
// begun before the PC has read its last bit's release would hold the line it waits on.
void ScriptedPeer::WriteData(uint8_t value) {
    data_ = value & 3;
    if (state_ == State::Released && !PcPullsA() && !PcPullsB()) state_ = State::Idle;
}

uint8_t ScriptedPeer::ReadStatus() {
    Step();
    bool lowA = PcPullsA() || pullA_, lowB = PcPullsB() || pullB_;
    return uint8_t((lowA ? 0 : 0x20) | (lowB ? 0 : 0x10));
}

void ScriptedPeer::Step() {
    bool listening = state_ == State::Acknowledged || (state_ == State::Idle && outbox_.empty());
    if (listening)
        Listen();
    else
        Speak();
}

// The PC pulls the line of its bit's value; the peer answers on the other line and lets go
// when the PC does.
void ScriptedPeer::Listen() {
    if (state_ == State::Idle) {
        if (PcPullsA() && !PcPullsB()) {
            pullB_ = true;
            bit_ = 1;
            state_ = State::Acknowledged;
        } else if (PcPullsB() && !PcPullsA()) {
            pullA_ = true;
            bit_ = 0;
            state_ = State::Acknowledged;
        }
    } else if (!PcPullsA() && !PcPullsB()) {
        pullA_ = pullB_ = false;
        state_ = State::Idle;
        TakeBit(bit_);
    }
}

// The peer pulls the line of its bit's value, lets go when the PC answers on the other one,
// and starts the next bit once the PC has let go too.
void ScriptedPeer::Speak() {
    switch (state_) {
    case State::Idle:
        if (PcPullsA() || PcPullsB()) return;
        bit_ = outbox_.front() >> bitCount_ & 1;
        (bit_ ? pullA_ : pullB_) = true;
        state_ = State::Pulled;
        break;
    case State::Pulled:
        if (bit_ ? PcPullsB() : PcPullsA()) {
            pullA_ = pullB_ = false;
            state_ = State::Released;
            if (++bitCount_ == 8) {
                bitCount_ = 0;
                outbox_.pop_front();
            }
        }
        break;
    case State::Released:
        if (!PcPullsA() && !PcPullsB()) state_ = State::Idle;
        break;
    case State::Acknowledged: // only while listening
        break;
    }
}

void ScriptedPeer::TakeBit(int bit) {
    byte_ = uint8_t(byte_ >> 1 | bit << 7);
    if (++bitCount_ < 8) return;
    bitCount_ = 0;
    TakeByte(byte_);
}

void ScriptedPeer::TakeByte(uint8_t byte) {
    received_.push_back(byte);
    packet_.push_back(byte);
    if (!Complete(packet_)) return;
    packets_.push_back(packet_);
    for (uint8_t b : answer_(packet_))
        outbox_.push_back(b);
    packet_.clear();
}

ScriptedPeer::Packet Header(uint8_t id, uint16_t length) {
    return {0x86, id, uint8_t(length), uint8_t(length >> 8)};
}

ScriptedPeer::Packet DataPacket(uint8_t id, const std::vector<uint8_t> &data) {
    ScriptedPeer::Packet packet = Header(id, uint16_t(data.size()));
    uint16_t sum = 0;
    for (uint8_t b : data)
        sum += b;
    packet.insert(packet.end(), data.begin(), data.end());
    packet.push_back(uint8_t(sum));
    packet.push_back(uint8_t(sum >> 8));
    return packet;
}

ScriptedPeer::Packet Concat(ScriptedPeer::Packet first, const ScriptedPeer::Packet &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace testsupport
