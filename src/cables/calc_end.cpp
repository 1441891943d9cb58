#include "cables/calc_end.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace cables {

namespace {
constexpr uint64_t Never = std::numeric_limits<uint64_t>::max();
}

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

// The end makes each change of its lines a while after it sees the reason for it. For a PC that
// sleeps while it waits, it does so at once while it is less than a stretch ahead of those times,
// else once they have all passed. The time it waited for the change pays for it; so does the PC's
// sleep overrunning it, but not the PC taking its time elsewhere, which a real calculator would
// not make up for either.
bool CalcEnd::Ready() {
    uint64_t now = clock_.Micros();
    if (!pending_) {
        pending_ = true;
        pendingSince_ = now;
        int64_t owed = ahead_ + int64_t(changeMicros_);
        readyAt_ = owed < int64_t(stretch_) ? now : now + uint64_t(std::max<int64_t>(owed, 0));
    }
    if (now < readyAt_) return false;
    int64_t left = ahead_ + int64_t(changeMicros_) - int64_t(now - pendingSince_);
    int64_t behind = std::min<int64_t>(ahead_, 0) - int64_t(std::exchange(overslept_, 0));
    ahead_ = std::max(left, behind);
    return true;
}

bool CalcEnd::Due() const {
    switch (phase_) {
    case Phase::Listening: // to start a bit of its own, or to acknowledge one of the PC's
        return outbox_.empty() ? ALow() != BLow() : !ALow() && !BLow();
    case Phase::Acking: // the PC has released the line of its bit
        return !(bit_ ? ALow() : BLow());
    case Phase::Pulled: // the PC acknowledges on the other line
        return bit_ ? BLow() : ALow();
    case Phase::Released: // the PC has released its acknowledgement
        return !ALow() && !BLow();
    }
    return false;
}

uint64_t CalcEnd::NextChange(uint64_t now) const {
    if (Due()) return pending_ ? std::max(readyAt_, now) : now;
    if (Busy() || Engaged()) return lastProgress_ + ti86::Calculator::GiveUpMicros + 1;
    return Never;
}

bool CalcEnd::AwaitChange(uint64_t until) {
    stretch_ = AheadMicros;
    bool attending = Attend();
    if (attending && Due() && !pending_) return true; // the next step makes the change
    uint64_t now = clock_.Micros();
    uint64_t wake = attending ? std::min(until, NextChange(now)) : until;
    if (wake <= now) return true;
    clock_.Wait(wake - now);
    uint64_t woke = clock_.Micros();
    if (pending_ && wake == readyAt_ && woke > readyAt_) overslept_ = woke - readyAt_;
    return true;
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

// The PC's release ends a bit the end sent with nothing of the end's to change; every other step
// is a change of its lines, made in its time.
void CalcEnd::MoveLines() {
    if (!Due()) return;
    if (phase_ == Phase::Released) return EndSentBit();
    if (!Ready()) return;
    switch (phase_) {
    case Phase::Listening:
        if (!outbox_.empty())
            StartBit();
        else
            AcknowledgeBit();
        return;
    case Phase::Acking:
        EndReceivedBit();
        return;
    case Phase::Pulled:
        myA_ = myB_ = false;
        Progress(Phase::Released);
        return;
    case Phase::Released:
        return;
    }
}

void CalcEnd::StartBit() {
    bit_ = outbox_.front() >> sentBits_ & 1;
    (bit_ ? myA_ : myB_) = true;
    Progress(Phase::Pulled);
}

void CalcEnd::AcknowledgeBit() {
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
