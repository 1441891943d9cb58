/*
 * Connects the byte stream to the conversation: bytes from the PC gather in the reader, a
 * completed packet goes to the conversation, and its answer is encoded back to bytes. Sends the
 * calculator begins itself take the same way out but wait in started_ until fetched. Faults are
 * applied to the bytes and packets as they pass, by counters that SetFaults restarts.
 */
#include "ti86/calculator.h"

namespace ti86 {

Calculator::Calculator(std::string folder) : memory_(folder), conversation_(memory_) {}

std::vector<uint8_t> Calculator::Take(uint8_t byte) {
    // Counted before the check, so with stopAfterBytes 3 the third byte is already lost if it
    // comes from the PC.
    ++bytesMoved_;
    if (Silent()) return {};
    if (bytesTaken_++ == faults_.garbleByte) byte = uint8_t(~byte);
    std::optional<Packet> packet = reader_.Take(byte);
    if (!packet) return {};
    return Transmit(conversation_.Answer(*packet));
}

void Calculator::Sent() {
    ++bytesMoved_;
}

bool Calculator::Silent() const {
    return faults_.absent || (faults_.stopAfterBytes && bytesMoved_ >= *faults_.stopAfterBytes);
}

bool Calculator::Engaged() const {
    return reader_.Partial() || (!conversation_.Idle() && !conversation_.AwaitsReceiver());
}

void Calculator::Reset() {
    reader_.Reset();
    conversation_.Reset();
}

void Calculator::SetFaults(const Faults &faults) {
    faults_ = faults;
    bytesMoved_ = bytesTaken_ = bytesQueued_ = packetsQueued_ = 0;
    memory_.ForceFree(faults.freeMemory);
    Reset();
}

bool Calculator::SendVariables(const std::vector<std::string> &names) {
    std::vector<Variable> variables;
    for (const std::string &name : names) {
        const Variable *variable = memory_.Find(name);
        if (!variable) return false;
        // Copied, because the send moves the data out of what it is given.
        variables.push_back(*variable);
    }
    if (variables.empty()) return false;
    Start(conversation_.SendVariables(std::move(variables)));
    return true;
}

void Calculator::SendBackup() {
    Start(conversation_.SendBackup());
}

std::vector<uint8_t> Calculator::Started() {
    std::vector<uint8_t> bytes;
    bytes.swap(started_);
    return bytes;
}

void Calculator::Start(const std::vector<Packet> &packets) {
    reader_.Reset();
    started_ = Transmit(packets);
}

std::vector<uint8_t> Calculator::Transmit(const std::vector<Packet> &packets) {
    std::vector<uint8_t> out;
    for (const Packet &packet : packets) {
        std::vector<uint8_t> bytes = Encode(packet);
        // An unset fault equals no count, so nothing is changed.
        if (packetsQueued_++ == faults_.wrongIdPacket) bytes[1] = faults_.wrongId;
        for (uint8_t &byte : bytes)
            if (bytesQueued_++ == faults_.corruptByte) byte = uint8_t(~byte);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

} // namespace ti86
