#include "tests/support/bit_peer.h"

#include <utility>

namespace testsupport {

BitPeer::BitPeer(pc::Clock &clock, PeerBehaviour behaviour)
    : clock_(clock), behaviour_(behaviour), lastMove_(clock.Micros()) {}

void BitPeer::Queue(const std::vector<uint8_t> &bytes) {
    outbox_.insert(outbox_.end(), bytes.begin(), bytes.end());
}

void BitPeer::Log(PortAccess::Kind kind, uint8_t value) {
    if (recording_) accesses_.push_back({kind, value});
}

// After a bit the peer sent, the PC may let go of its acknowledgement and pull its own next
// bit without a status read in between; a peer that looked for that release only on reads
// would wait for it while the PC waits for an acknowledgement. Nothing moves on a write,
// though: an answer begun before the PC has seen the peer let go of its last bit's
// acknowledgement would hold the line the PC waits on.
void BitPeer::WriteData(uint8_t value) {
    dataWrites_++;
    Log(PortAccess::Data, value);
    data_ = value;
    if (phase_ == Phase::Released && !pcA() && !pcB()) ackLetGo_ = true;
}

void BitPeer::WriteControl(uint8_t value) {
    controlWrites_++;
    Log(PortAccess::Control, value);
}

uint8_t BitPeer::ReadStatus() {
    Step();
    uint8_t status = uint8_t((LineA() ? 0x20 : 0) | (LineB() ? 0x10 : 0));
    statusReads_++;
    Log(PortAccess::Status, status);
    return status;
}

bool BitPeer::Move() {
    if (!behaviour_.answers || frozen_ || clock_.Micros() - lastMove_ < behaviour_.stepMicros)
        return false;
    lastMove_ = clock_.Micros();
    return true;
}

// Each call makes at most one move of the handshake, as the calculator would between two
// looks at the lines.
void BitPeer::Step() {
    switch (phase_) {
    case Phase::Idle: {
        bool pcSends = pcA() != pcB(), pcLetGo = !pcA() && !pcB();
        if (pcSends || (pcLetGo && !outbox_.empty())) StartBit();
        break;
    }
    case Phase::Acking: // the PC releases its line, then so does the peer
        if (!pcA() && !pcB() && Move()) {
            myA_ = myB_ = false;
            phase_ = Phase::Idle;
            TakeBit(bit_);
        }
        break;
    case Phase::Pulled: // the PC acknowledges on a line; the peer lets go
        if ((pcA() || pcB()) && Move()) {
            myA_ = myB_ = false;
            phase_ = Phase::Released;
        }
        break;
    case Phase::Released: // the PC lets go of its acknowledgement
        if ((ackLetGo_ || (!pcA() && !pcB())) && Move()) EndSentBit();
        break;
    }
}

void BitPeer::StartBit() {
    if (!Move()) return;
    if (pcA() || pcB()) { // the PC sends: acknowledge on the other line
        bit_ = pcA();
        (bit_ ? myB_ : myA_) = true;
        phase_ = Phase::Acking;
    } else {
        bit_ = outbox_.front() >> outBits_ & 1;
        myA_ = bit_ || behaviour_.pullsBoth;
        myB_ = !bit_ || behaviour_.pullsBoth;
        phase_ = Phase::Pulled;
    }
    frozen_ = behaviour_.freezeInBit == bits_++;
}

void BitPeer::TakeBit(bool one) {
    inByte_ = uint8_t(inByte_ >> 1 | (one ? 0x80 : 0));
    if (++inBits_ < 8) return;
    inBits_ = 0;
    received_.push_back(inByte_);
    if (afterByte_) afterByte_(inByte_);
}

void BitPeer::EndSentBit() {
    phase_ = Phase::Idle;
    ackLetGo_ = false;
    if (++outBits_ < 8) return;
    outBits_ = 0;
    outbox_.pop_front();
}

} // namespace testsupport
