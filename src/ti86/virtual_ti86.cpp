#include "ti86/virtual_ti86.h"

#include <cstdlib>

namespace ti86 {

VirtualTi86::VirtualTi86(pc::Clock &clock, std::string folder)
    : CableEnd(clock), calc_(std::move(folder)) {}

void VirtualTi86::SetBitMicros(uint32_t micros) {
    calc_.SetBitMicros(micros);
    SetBitTime(calc_.BitMicros());
}

void VirtualTi86::SetFaults(const Faults &faults) {
    calc_.SetFaults(faults);
    SetBitTime(calc_.BitMicros());
    GiveUp();
}

void VirtualTi86::Received(uint8_t byte) {
    std::vector<uint8_t> answer = calc_.Take(byte);
    if (calc_.Silent())
        GiveUp();
    else
        Queue(answer);
}

void VirtualTi86::Sent() {
    calc_.Sent();
    if (calc_.Silent()) GiveUp();
}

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
