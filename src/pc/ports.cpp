/*
 * Routes each access to a printer port register to the backend wired at that address. Attach,
 * PutInFront, Detach and NoteUnusable decide what the slots hold; In, Out and AwaitChange all find
 * their slot through Decode. In and Out also keep track of a reset that is under way.
 */
#include "pc/ports.h"

#include <utility>

namespace pc {

namespace {

constexpr uint16_t Data = 0, Status = 1, Control = 2;
constexpr uint8_t NothingAttached = 0xFF;

bool ValidLpt(int lpt) {
    return lpt >= 1 && lpt <= Ports::Count;
}

} // namespace

void Ports::Attach(int lpt, uint16_t base, std::unique_ptr<ParallelPort> port,
                   std::string description) {
    if (!ValidLpt(lpt)) return;
    Slot &slot = slots_[lpt - 1];
    slot.base = base;
    slot.port = std::move(port);
    slot.description = std::move(description);
    // Fronts wrap in the order they were added, the same nesting PutInFront gives a port attached
    // earlier.
    if (slot.port)
        for (const Front &front : fronts_)
            slot.port = front(std::move(slot.port));
}

void Ports::Detach(int lpt) {
    if (ValidLpt(lpt)) slots_[lpt - 1] = Slot{};
}

void Ports::PutInFront(Front front) {
    for (Slot &slot : slots_)
        if (slot.port) slot.port = front(std::move(slot.port));
    // Stored only after the loop has called it, since the move empties it.
    fronts_.push_back(std::move(front));
}

void Ports::NoteUnusable(int lpt, std::string description) {
    Detach(lpt);
    if (ValidLpt(lpt)) slots_[lpt - 1].description = std::move(description);
}

uint16_t Ports::Base(int lpt) const {
    return ValidLpt(lpt) ? slots_[lpt - 1].base : 0;
}

ParallelPort *Ports::Port(int lpt) const {
    return ValidLpt(lpt) ? slots_[lpt - 1].port.get() : nullptr;
}

std::string Ports::Description(int lpt) const {
    return ValidLpt(lpt) ? slots_[lpt - 1].description : std::string();
}

// A port at base 0 would shadow addresses 0..2, which belong to no printer port.
const Ports::Slot *Ports::Decode(uint16_t addr, uint16_t &reg) const {
    for (const Slot &slot : slots_) {
        // With base 0x378 the addresses 0x378 to 0x37A match, as registers 0 to 2. The first
        // matching slot wins. On nullptr reg stays unset, so callers must test the slot first.
        if (slot.port && slot.base != 0 && addr >= slot.base && addr - slot.base <= Control) {
            reg = uint16_t(addr - slot.base);
            return &slot;
        }
    }
    return nullptr;
}

void Ports::Idle() {
    for (Slot &slot : slots_)
        if (slot.port) slot.port->Idle();
}

uint8_t Ports::In(uint16_t addr) {
    uint16_t reg;
    const Slot *slot = Decode(addr, reg);
    if (!slot || reg != Status) return NothingAttached;
    resetting_ = 0;
    return slot->port->ReadStatus();
}

bool Ports::AwaitChange(uint16_t addr, uint64_t until) {
    uint16_t reg;
    const Slot *slot = Decode(addr, reg);
    return slot && reg == Status && slot->port->AwaitChange(until);
}

void Ports::Out(uint16_t addr, uint8_t value) {
    uint16_t reg;
    const Slot *slot = Decode(addr, reg);
    if (!slot) return;
    if (reg == Data) {
        resetting_ = 0;
        slot->port->WriteData(value);
    } else if (reg == Control) {
        // Raising the line again does not clear the mark; only a data write or a status read does.
        if (!(value & line::ControlInit)) resetting_ = int(slot - slots_) + 1;
        slot->port->WriteControl(value);
    }
}

} // namespace pc
