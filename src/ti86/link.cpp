/*
 * Runs the calculator's side of the bit handshake as a state machine that moves at most one phase
 * per Step and never blocks. Receiving goes from Listening to Acking and back; sending goes
 * through Pulled and Released. SetPcData supplies the PC's half of the lines, which the phases
 * test together with the calculator's own pulls. Eight finished bits make a byte, reported once in
 * the result of Step.
 */
#include "ti86/link.h"

#include "pc/parport.h"

namespace ti86 {

Link::Link(pc::Clock &clock) : clock_(clock), lastProgress_(clock.Micros()) {}

void Link::SetPcData(uint8_t value) {
    pcA_ = !(value & pc::line::DataA);
    pcB_ = !(value & pc::line::DataB);
}

uint8_t Link::Status() const {
    return (ALow() ? 0 : pc::line::StatusA) | (BLow() ? 0 : pc::line::StatusB);
}

void Link::Queue(const std::vector<uint8_t> &bytes) {
    outbox_.insert(outbox_.end(), bytes.begin(), bytes.end());
}

void Link::Abandon() {
    myA_ = myB_ = false;
    outbox_.clear();
    // received_ can keep its old bits, since eight new ones shift them out.
    receivedBits_ = sentBits_ = 0;
    Progress(Phase::Listening);
}

bool Link::Busy() const {
    return phase_ != Phase::Listening || receivedBits_ != 0 || !outbox_.empty();
}

bool Link::Delaying() const {
    return pending_ && clock_.Micros() < readyAt_;
}

// The calculator makes each change of its lines a while after it sees the reason for it.
bool Link::Ready() {
    uint64_t now = clock_.Micros();
    // The first call after Progress starts the wait and later ones only check it, so callers test
    // the lines before calling. With changeMicros_ 0 the first call already passes.
    if (!pending_) {
        pending_ = true;
        readyAt_ = now + changeMicros_;
    }
    return now >= readyAt_;
}

void Link::Progress(Phase next) {
    phase_ = next;
    pending_ = false;
    lastProgress_ = clock_.Micros();
}

Link::Moved Link::Step() {
    switch (phase_) {
    case Phase::Listening:
        if (!outbox_.empty())
            StartBit();
        else
            AcknowledgeBit();
        return {};
    case Phase::Acking:
        if ((bit_ ? ALow() : BLow()) || !Ready()) return {};
        return EndReceivedBit();
    case Phase::Pulled:
        if (!(bit_ ? BLow() : ALow()) || !Ready()) return {};
        myA_ = myB_ = false;
        Progress(Phase::Released);
        return {};
    case Phase::Released:
        if (ALow() || BLow()) return {};
        return EndSentBit();
    }
    return {};
}

void Link::StartBit() {
    if (ALow() || BLow() || !Ready()) return;
    // Lowest bit first: 0x05 goes out as 1, 0, 1, then five 0s.
    bit_ = outbox_.front() >> sentBits_ & 1;
    (bit_ ? myA_ : myB_) = true;
    Progress(Phase::Pulled);
}

void Link::AcknowledgeBit() {
    if (ALow() == BLow()) // both released, or both pulled: no bit yet
        return;
    if (!Ready()) return;
    bit_ = ALow();
    (bit_ ? myB_ : myA_) = true;
    Progress(Phase::Acking);
}

Link::Moved Link::EndReceivedBit() {
    myA_ = myB_ = false;
    Progress(Phase::Listening);
    // Each bit enters at the top and moves down, so after eight the first is bit 0.
    received_ = uint8_t(received_ >> 1 | (bit_ ? 0x80 : 0));
    if (++receivedBits_ < 8) return {};
    receivedBits_ = 0;
    return {.received = received_};
}

Link::Moved Link::EndSentBit() {
    Progress(Phase::Listening);
    if (++sentBits_ < 8) return {};
    sentBits_ = 0;
    // The byte stays queued until its last bit is done, which keeps Busy true between its bits.
    outbox_.pop_front();
    Moved moved;
    moved.sent = true;
    return moved;
}

} // namespace ti86
