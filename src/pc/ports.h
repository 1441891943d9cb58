#pragma once
#include "pc/parport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pc {

// The I/O space of the parallel ports: LPT1..3 with the base addresses the BIOS table holds.
// An address that decodes to no port reads 0xFF (nothing attached) and takes writes nowhere.
class Ports {
  public:
    static constexpr int Count = 3;

    // What a front end puts in front of a port (a counter, a trace): given the port, the one to
    // use in its place.
    using Front = std::function<std::unique_ptr<ParallelPort>(std::unique_ptr<ParallelPort>)>;

    // lpt is 1..3; description says what the port is wired to ("/dev/parport0", "virtual TI-86").
    // The port goes behind every front put in front so far.
    void Attach(int lpt, uint16_t base, std::unique_ptr<ParallelPort> port,
                std::string description);
    void Detach(int lpt);
    // Puts front before every port attached now and every one attached from now on, so it stays
    // when the ports are wired again.
    void PutInFront(Front front);
    // The port exists on the machine but cannot be used: it stays absent, and its description
    // says why ("/dev/parport0 unusable: permission denied").
    void NoteUnusable(int lpt, std::string description);

    uint16_t Base(int lpt) const;           // 0 when the port does not exist
    ParallelPort *Port(int lpt) const;      // nullptr when the port does not exist
    std::string Description(int lpt) const; // empty when nothing was attached or noted

    void Idle(); // every attached port's
    uint8_t In(uint16_t addr);
    void Out(uint16_t addr, uint8_t value);
    // The status register at addr is waited on (ParallelPort::AwaitChange); false where no port
    // answers there.
    bool AwaitChange(uint16_t addr, uint64_t until);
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
    std::vector<Front> fronts_; // the first put nearest the port
    int resetting_ = 0;
};

} // namespace pc
