#pragma once
// The calculator's end of an emulated link cable: two open-collector lines, wired-AND, and a
// peer that plays the calculator's side of the bit handshake, with ways to misbehave.
#include "pc/clock.h"
#include "pc/parport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

// One register access the program made on the port.
struct PortAccess {
    enum Kind : uint8_t { Data, Status, Control } kind;
    uint8_t value; // written, or read

    bool operator==(const PortAccess &) const = default;
};

struct PeerBehaviour {
    // false: never touches the lines.
    bool answers = true;
    // The bit (from 0) in which it stops for good, right after its first move of that bit.
    std::optional<size_t> freezeInBit = std::nullopt;
    // Each of its moves waits this long after the last.
    uint64_t stepMicros = 0;
    // Sends every bit with both lines pulled.
    bool pullsBoth = false;
};

class BitPeer : public pc::ParallelPort {
  public:
    explicit BitPeer(pc::Clock &clock, PeerBehaviour behaviour = {});

    void Queue(const std::vector<uint8_t> &bytes); // what the peer sends to the PC
    const std::vector<uint8_t> &Received() const { return received_; }
    // Called with each byte from the PC as its last bit completes; it may Queue an answer,
    // which goes out once the PC has let go of the lines.
    void AfterEachByte(std::function<void(uint8_t)> hook) { afterByte_ = std::move(hook); }

    // Lines as they are now, the peer's pulls included: true while released (high).
    bool LineA() const { return !(pcA() || myA_); }
    bool LineB() const { return !(pcB() || myB_); }
    uint8_t LastData() const { return data_; }

    // Every access, in order, while recording; the counts always.
    void Record(bool on) { recording_ = on; }
    const std::vector<PortAccess> &Accesses() const { return accesses_; }
    void ClearAccesses() { accesses_.clear(); }
    size_t DataWrites() const { return dataWrites_; }
    size_t ControlWrites() const { return controlWrites_; }
    size_t StatusReads() const { return statusReads_; }
    size_t TotalAccesses() const { return dataWrites_ + controlWrites_ + statusReads_; }

    void WriteData(uint8_t value) override;
    uint8_t ReadStatus() override;
    void WriteControl(uint8_t value) override;

  private:
    enum class Phase { Idle, Acking, Pulled, Released };

    bool pcA() const { return !(data_ & 1); }
    bool pcB() const { return !(data_ & 2); }
    void Log(PortAccess::Kind kind, uint8_t value);
    void Step();
    bool Move(); // false while the peer is waiting out its step time or has frozen
    void StartBit();
    void TakeBit(bool one);
    void EndSentBit();

    pc::Clock &clock_;
    PeerBehaviour behaviour_;
    uint8_t data_ = 3;
    bool myA_ = false, myB_ = false;
    Phase phase_ = Phase::Idle;
    bool bit_ = false;
    size_t bits_ = 0;
    bool frozen_ = false;
    uint64_t lastMove_;
    int inBits_ = 0, outBits_ = 0;
    uint8_t inByte_ = 0;
    bool ackLetGo_ = false; // the PC let go of its acknowledgement since the peer released
    std::deque<uint8_t> outbox_;
    std::vector<uint8_t> received_;
    std::function<void(uint8_t)> afterByte_;
    bool recording_ = true;
    std::vector<PortAccess> accesses_;
    size_t dataWrites_ = 0, controlWrites_ = 0, statusReads_ = 0;
};

} // namespace testsupport
