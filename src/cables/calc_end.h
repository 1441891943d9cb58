#pragma once
#include "pc/clock.h"
#include "pc/parport.h"
#include "ti86/calculator.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace cables {

// The calculator's end of the two wired-AND lines, as the PC's printer port sees it: it turns
// the program's bits into bytes and its own bytes into bits. Line A carries 1 bits, line B 0
// bits; the receiver acknowledges on the other line, and a bit ends when both lines are
// released. When the calculator gives up (ti86::Calculator::GiveUpMicros) the end releases both
// lines and drops what it holds. What stands behind it (the virtual TI-86, a byte cable) takes the
// bytes it receives and queues the ones to send. It has no thread: each status read (and each data
// write) lets it take its next step.
//
// For a PC that sleeps while it waits for it (AwaitChange), its bit time is kept over a stretch
// rather than change by change: it runs ahead of its change times by up to AheadMicros, then holds
// its next change until they have all passed. The PC so sleeps once a stretch, not once a change,
// which a sleep of the system would overrun several times over; a sleep that does overrun is made
// up by the changes after it. A PC that polls (through real lines of its own) sees each change in
// its time.
class CalcEnd : public pc::ParallelPort {
  public:
    static constexpr uint64_t AheadMicros = 500;

    explicit CalcEnd(pc::Clock &clock);

    // The line levels are in status bits 5 (line A) and 4 (line B); the other bits read 0.
    void WriteData(uint8_t value) override; // data bit 0 = 0 pulls line A, bit 1 = 0 pulls B
    uint8_t ReadStatus() override;
    void WriteControl(uint8_t) override {}
    // Sleeps until its next change is due, or until it gives up on the PC.
    bool AwaitChange(uint64_t until) override;

    // How often a PC that went quiet made it give up: never, while the PC keeps in step.
    size_t TimesGivenUp() const { return timesGivenUp_; }

  protected:
    // Time the end takes for one bit, half of it for each of its two line changes; 0 answers
    // at once.
    void SetBitTime(uint32_t micros) { changeMicros_ = micros / 2; }
    void Queue(const std::vector<uint8_t> &bytes);
    bool HasQueued() const { return !outbox_.empty(); }
    // Releases both lines and drops what is queued or half received, and what stands behind
    // forgets its exchange. A line the PC still holds is then the start of its next bit.
    void GiveUp();
    // The same, but what stands behind keeps its exchange: it begins one of its own.
    void Release();

    // The far side's turn before each step; false leaves the lines as they are.
    virtual bool Attend() { return true; }
    // In the middle of an exchange beyond the bytes the end itself holds.
    virtual bool Engaged() const { return false; }
    virtual void Received(uint8_t byte) = 0; // a whole byte from the PC
    virtual void Sent() {}                   // a queued byte has reached the PC
    virtual void Dropped() {}                // the end gave up

  private:
    enum class Phase {
        Listening, // between bits
        Acking,    // acknowledging the PC's bit, until the PC releases its line
        Pulled,    // sending a bit, until the PC acknowledges
        Released,  // sent bit released, until the PC releases its acknowledgement
    };

    bool ALow() const { return pcA_ || myA_; }
    bool BLow() const { return pcB_ || myB_; }
    bool Busy() const;     // in the middle of a byte, or with bytes to send
    bool Delaying() const; // waiting out its own change time, not the PC
    bool Due() const;      // the lines as they are call for its next change
    // When its lines may next change while the PC leaves its own as they are; never while it
    // waits for the PC alone.
    uint64_t NextChange(uint64_t now) const;
    bool Ready();
    void Step();
    void MoveLines();
    void Progress(Phase next);
    void StartBit();
    void AcknowledgeBit();
    void EndReceivedBit();
    void EndSentBit();

    pc::Clock &clock_;
    uint32_t changeMicros_ = 0;
    bool pcA_ = false, pcB_ = false, myA_ = false, myB_ = false;
    Phase phase_ = Phase::Listening;
    bool bit_ = false;
    uint8_t received_ = 0;
    int receivedBits_ = 0, sentBits_ = 0;
    std::deque<uint8_t> outbox_;
    bool pending_ = false;
    uint64_t pendingSince_ = 0, readyAt_ = 0;
    uint64_t stretch_ = 0;   // AheadMicros once the PC sleeps while it waits
    int64_t ahead_ = 0;      // how far its changes have run ahead of their times; below 0 behind
    uint64_t overslept_ = 0; // how late the PC's sleep for the pending change woke
    uint64_t lastProgress_ = 0;
    size_t timesGivenUp_ = 0;
};

} // namespace cables
