#pragma once
#include "pc/clock.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace ti86 {

// The calculator's end of the two wired-AND lines. Line A carries 1 bits, line B 0 bits; the
// receiver acknowledges on the other line, and a bit ends when both lines are released.
class Link {
  public:
    struct Moved {
        std::optional<uint8_t> received = std::nullopt;
        bool sent = false; // a queued byte has gone out
    };

    explicit Link(pc::Clock &clock);

    void SetPcData(uint8_t value); // data bit 0 = 0 pulls line A, bit 1 = 0 pulls line B
    uint8_t Status() const;        // line A high at 0x20, line B high at 0x10, nothing else
    Moved Step();

    void Queue(const std::vector<uint8_t> &bytes);
    // Releases both lines and drops what is queued or half received. A line the PC still holds
    // is then the start of its next bit: it may be beginning a new packet already.
    void Abandon();
    void SetChangeMicros(uint32_t micros) { changeMicros_ = micros; }

    bool Busy() const;     // in the middle of a byte, or with bytes to send
    bool Delaying() const; // waiting out its own change time, not the PC
    uint64_t QuietMicros() const { return clock_.Micros() - lastProgress_; }

  private:
    enum class Phase {
        Listening, // between bits
        Acking,    // acknowledging the PC's bit, until the PC releases its line
        Pulled,    // sending a bit, until the PC acknowledges
        Released,  // sent bit released, until the PC releases its acknowledgement
    };

    bool ALow() const { return pcA_ || myA_; }
    bool BLow() const { return pcB_ || myB_; }
    bool Ready();
    void Progress(Phase next);
    void StartBit();
    void AcknowledgeBit();
    Moved EndReceivedBit();
    Moved EndSentBit();

    pc::Clock &clock_;
    uint32_t changeMicros_ = 0;
    bool pcA_ = false, pcB_ = false, myA_ = false, myB_ = false;
    Phase phase_ = Phase::Listening;
    bool bit_ = false;
    uint8_t received_ = 0;
    int receivedBits_ = 0, sentBits_ = 0;
    std::deque<uint8_t> outbox_;
    bool pending_ = false;
    uint64_t readyAt_ = 0;
    uint64_t lastProgress_ = 0;
};

} // namespace ti86
