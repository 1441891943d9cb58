/*
 * Runs the calculator's side of the two-line handshake as a state machine that moves only when the
 * PC accesses the port. A status read or data write takes one Step: the far side's turn, the
 * give-up check, then at most one phase change in MoveLines. Eight bits from the PC make a byte
 * for Received; queued bytes leave bit by bit.
 */
#include "cables/calc_end.h"

namespace cables {

CalcEnd::CalcEnd(pc::Clock &clock) : clock_(clock), lastProgress_(clock.Micros()) {}

void CalcEnd::WriteData(uint8_t value) {
    // The end acts on the lines as they were until this write.
    Step();
    pcA_ = !(value & pc::line::DataA);
    pcB_ = !(value & pc::line::DataB);
}

uint8_t CalcEnd::ReadStatus() {
    // Stepping first lets this same read show the answer when the change time is 0.
    Step();
    return (ALow() ? 0 : pc::line::StatusA) | (BLow() ? 0 : pc::line::StatusB);
}

// Bytes queued after a pause are news: the PC's time to take them counts from here.
void CalcEnd::Queue(const std::vector<uint8_t> &bytes) {
    outbox_.insert(outbox_.end(), bytes.begin(), bytes.end());
    lastProgress_ = clock_.Micros();
}

void CalcEnd::GiveUp() {
    // Releasing first keeps anything Dropped queues from being cleared.
    Release();
    Dropped();
}

void CalcEnd::Release() {
    myA_ = myB_ = false;
    outbox_.clear();
    // A stale sentBits_ would start the next byte in its middle.
    receivedBits_ = sentBits_ = 0;
    Progress(Phase::Listening);
}

bool CalcEnd::Busy() const {
    return phase_ != Phase::Listening || receivedBits_ != 0 || !outbox_.empty();
}

bool CalcEnd::Delaying() const {
    return pending_ && clock_.Micros() < readyAt_;
}

// The end makes each change of its lines a while after it sees the reason for it.
bool CalcEnd::Ready() {
    uint64_t now = clock_.Micros();
    // The first call sets the deadline and later ones compare. With a bit time of 1000, a change
    // first asked for at 2000 is ready from 2500.
    if (!pending_) {
        pending_ = true;
        readyAt_ = now + changeMicros_;
    }
    return now >= readyAt_;
}

void CalcEnd::Progress(Phase next) {
    phase_ = next;
    pending_ = false;
    lastProgress_ = clock_.Micros();
}

void CalcEnd::Step() {
    if (!Attend()) return;
    // Neither idle time nor the end's own delay counts against the PC.
    if ((Busy() || Engaged()) && !Delaying() &&
        clock_.Micros() - lastProgress_ > ti86::Calculator::GiveUpMicros) {
        ++timesGivenUp_;
        GiveUp();
    }
    MoveLines();
}

void CalcEnd::MoveLines() {
    switch (phase_) {
    case Phase::Listening:
        if (!outbox_.empty())
            StartBit();
        else
            AcknowledgeBit();
        return;
    case Phase::Acking:
        if ((bit_ ? ALow() : BLow()) || !Ready()) return;
        EndReceivedBit();
        return;
    case Phase::Pulled:
        if (!(bit_ ? BLow() : ALow()) || !Ready()) return;
        myA_ = myB_ = false;
        Progress(Phase::Released);
        return;
    case Phase::Released:
        if (ALow() || BLow()) return;
        EndSentBit();
        return;
    }
}

void CalcEnd::StartBit() {
    if (ALow() || BLow() || !Ready()) return;
    // Lowest bit first: 0x05 goes out as 1, 0, 1, then five zeros.
    bit_ = outbox_.front() >> sentBits_ & 1;
    (bit_ ? myA_ : myB_) = true;
    Progress(Phase::Pulled);
}

void CalcEnd::AcknowledgeBit() {
    if (ALow() == BLow()) // both released, or both pulled: no bit yet
        return;
    if (!Ready()) return;
    bit_ = ALow();
    (bit_ ? myB_ : myA_) = true;
    Progress(Phase::Acking);
}

void CalcEnd::EndReceivedBit() {
    myA_ = myB_ = false;
    Progress(Phase::Listening);
    // Bits enter at the top, so after eight the first is bit 0 and nothing of the previous byte
    // remains.
    received_ = uint8_t(received_ >> 1 | (bit_ ? 0x80 : 0));
    if (++receivedBits_ < 8) return;
    receivedBits_ = 0;
    Received(received_);
}

void CalcEnd::EndSentBit() {
    Progress(Phase::Listening);
    if (++sentBits_ < 8) return;
    sentBits_ = 0;
    // Removed before Sent runs, so HasQueued there tells of further bytes only.
    outbox_.pop_front();
    Sent();
}

} // namespace cables
