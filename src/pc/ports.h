#pragma once
#include "pc/parport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pc {

// The I/O space of the parallel ports: LPT1..3 with the base addresses the BIOS table holds.
// An address that decodes to no port reads 0xFF (nothing attached) and takes writes nowhere.
class Ports {
  public:
    static constexpr int Count = 3;

    // lpt is 1..3; description says what the port is wired to ("/dev/parport0", "virtual TI-86").
    void Attach(int lpt, uint16_t base, std::unique_ptr<ParallelPort> port,
                std::string description);
    void Detach(int lpt);
    // The backend behind a port, taken out (nullptr when none); the port is then absent until
    // something is attached again.
    std::unique_ptr<ParallelPort> Take(int lpt);
    // The port exists on the machine but cannot be used: it stays absent, and its description
    // says why ("/dev/parport0 unusable: permission denied").
    void NoteUnusable(int lpt, std::string description);

    uint16_t Base(int lpt) const;           // 0 when the port does not exist
    ParallelPort *Port(int lpt) const;      // nullptr when the port does not exist
    std::string Description(int lpt) const; // empty when nothing was attached or noted

    void Idle(); // every attached port's
    uint8_t In(uint16_t addr);
    void Out(uint16_t addr, uint8_t value);
    // The port the program is resetting: it has pulled the reset line of its control register
    // and done nothing else with the port since. 0 when none.
    int Resetting() const { return resetting_; }

  private:
    struct Slot {
        uint16_t base = 0;
        std::unique_ptr<ParallelPort> port;
        std::string description;
    };
    const Slot *Decode(uint16_t addr, uint16_t &reg) const;

    Slot slots_[Count];
    int resetting_ = 0;
};

} // namespace pc
