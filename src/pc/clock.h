#pragma once
#include <cstdint>

namespace pc {

// The emulated PC's sense of time. The real clock follows the monotonic clock; the virtual clock
// moves only when the program waits or polls, so tests are fast and repeatable.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual uint64_t Micros() = 0;          // time since the clock started
    virtual void Wait(uint64_t micros) = 0; // delay(): sleeps, or advances the virtual time
    virtual void Poll() = 0;                // one busy-wait poll (a port or tick read)
};

class RealClock : public Clock {
  public:
    RealClock();
    uint64_t Micros() override;
    void Wait(uint64_t micros) override;
    void Poll() override {}

  private:
    uint64_t start_;
};

class VirtualClock : public Clock {
  public:
    static constexpr uint64_t PollMicros = 1; // about what one ISA port read costs

    uint64_t Micros() override { return now_; }
    void Wait(uint64_t micros) override { now_ += micros; }
    void Poll() override { now_ += PollMicros; }
    void Advance(uint64_t micros) { now_ += micros; }

  private:
    uint64_t now_ = 0;
};

} // namespace pc
