/*
 * Joins the simulated calculator calc_ to its end of the wire: each received byte goes to
 * calc_.Take, whose answer is queued, and the exchange is given up once the calculator falls
 * silent.
 */
#include "cables/virtual_ti86.h"

namespace cables {

VirtualTi86::VirtualTi86(pc::Clock &clock, std::string folder)
    : VirtualTi86(clock, std::move(folder), Faults{}) {}

VirtualTi86::VirtualTi86(pc::Clock &clock, std::string folder, const Faults &faults)
    : CalcEnd(clock), calc_(std::move(folder)) {
    SetFaults(faults);
}

void VirtualTi86::SetBitMicros(uint32_t micros) {
    calc_.SetBitMicros(micros);
    SetBitTime(calc_.BitMicros());
}

void VirtualTi86::SetFaults(const Faults &faults) {
    calc_.SetFaults(faults);
    SetBitTime(calc_.BitMicros());
    GiveUp();
}

bool VirtualTi86::SendVariables(const std::vector<std::string> &names) {
    // A refused send returns before Start, so nothing is released or queued.
    if (!calc_.SendVariables(names)) return false;
    Start();
    return true;
}

void VirtualTi86::SendBackup() {
    calc_.SendBackup();
    Start();
}

void VirtualTi86::Start() {
    Release();
    Queue(calc_.Started());
}

void VirtualTi86::Received(uint8_t byte) {
    std::vector<uint8_t> answer = calc_.Take(byte);
    // Asked after Take, so an answer is dropped if the calculator is silent by then.
    if (calc_.Silent())
        GiveUp();
    else
        Queue(answer);
}

void VirtualTi86::Sent() {
    calc_.Sent();
    if (calc_.Silent()) GiveUp();
}

} // namespace cables
