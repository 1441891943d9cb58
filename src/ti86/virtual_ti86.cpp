/*
 * Plays the calculator's side of the cable, moved along solely by the PC's own port accesses. Step
 * lets link_ act on the lines, reader_ gathers received bytes into packets, conversation_ answers
 * a finished packet from memory_, and Transmit queues the encoded replies on link_. The faults act
 * at fixed points on this path, guided by counters that SetFaults restarts.
 */
#include "ti86/virtual_ti86.h"

#include <cstdlib>

namespace ti86 {

VirtualTi86::VirtualTi86(pc::Clock &clock, std::string folder)
    : VirtualTi86(clock, std::move(folder), Faults{}) {}

// memory_ is declared before conversation_, so it is already built when passed to it.
VirtualTi86::VirtualTi86(pc::Clock &clock, std::string folder, const Faults &faults)
    : memory_(folder), link_(clock), conversation_(memory_) {
    SetFaults(faults);
}

void VirtualTi86::WriteData(uint8_t value) {
    // The calculator acts on the lines as they were until this write.
    Step();
    link_.SetPcData(value);
}

uint8_t VirtualTi86::ReadStatus() {
    // Stepping first makes the returned levels include the calculator's latest move.
    Step();
    return link_.Status();
}

void VirtualTi86::WriteControl(uint8_t) {}

void VirtualTi86::SetBitMicros(uint32_t micros) {
    bitMicros_ = micros;
    ApplyBitTime();
}

void VirtualTi86::SetFaults(const Faults &faults) {
    faults_ = faults;
    // The fault indexes count from here; timesGivenUp_ is kept.
    bytesMoved_ = bytesQueued_ = packetsQueued_ = 0;
    memory_.ForceFree(faults.freeMemory);
    ApplyBitTime();
    GiveUp();
}

// Two line changes a bit, each made half a bit after its cause.
void VirtualTi86::ApplyBitTime() {
    // A nonzero slowBitMicros overrides the normal time: 60 for a bit gives 30 for a change.
    link_.SetChangeMicros((faults_.slowBitMicros ? faults_.slowBitMicros : bitMicros_) / 2);
}

const std::vector<Variable> &VirtualTi86::Variables() const {
    return memory_.Variables();
}
const Variable *VirtualTi86::Find(std::string_view name) const {
    return memory_.Find(name);
}
uint32_t VirtualTi86::FreeMemory() const {
    return memory_.Free();
}
void VirtualTi86::Put(Variable variable) {
    memory_.Store(std::move(variable));
}
void VirtualTi86::Remove(std::string_view name) {
    memory_.Remove(name);
}
std::array<uint8_t, LcdBytes> &VirtualTi86::Lcd() {
    return memory_.Lcd();
}

// A limit of 0 bytes silences it from the start.
bool VirtualTi86::Silent() const {
    return faults_.absent || (faults_.stopAfterBytes && bytesMoved_ >= *faults_.stopAfterBytes);
}

bool VirtualTi86::Engaged() const {
    return link_.Busy() || reader_.Partial() || !conversation_.Idle();
}

void VirtualTi86::GiveUp() {
    link_.Abandon();
    reader_.Reset();
    conversation_.Reset();
}

void VirtualTi86::Step() {
    if (Silent()) return;
    // Time the calculator itself is spending on a delay is not held against the PC.
    if (Engaged() && !link_.Delaying() && link_.QuietMicros() > GiveUpMicros) {
        ++timesGivenUp_;
        GiveUp();
    }
    Link::Moved moved = link_.Step();
    if (moved.sent || moved.received) ++bytesMoved_;
    if (moved.received)
        if (std::optional<Packet> packet = reader_.Take(*moved.received))
            Transmit(conversation_.Answer(*packet));
    // The byte just counted may have reached the limit. Later steps return at the top, so the
    // exchange has to be dropped now.
    if (Silent()) GiveUp();
}

void VirtualTi86::Transmit(const std::vector<Packet> &packets) {
    for (const Packet &packet : packets) {
        std::vector<uint8_t> bytes = Encode(packet);
        // Changed after encoding, so the rest of the packet stays as it was. An unset fault equals
        // no index.
        if (packetsQueued_++ == faults_.wrongIdPacket) bytes[1] = faults_.wrongId;
        for (uint8_t &byte : bytes)
            if (bytesQueued_++ == faults_.corruptByte) byte = uint8_t(~byte);
        link_.Queue(bytes);
    }
}

// A variable that is set but empty counts as unset. TARVIK_CALC_DIR is used as it stands, with
// nothing appended.
std::string DefaultFolder() {
    if (const char *folder = std::getenv("TARVIK_CALC_DIR"); folder && *folder) return folder;
    std::string data;
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        data = xdg;
    else if (const char *home = std::getenv("HOME"); home && *home)
        data = std::string(home) + "/.local/share";
    else
        data = ".";
    return data + "/tarvik/ti86";
}

} // namespace ti86
