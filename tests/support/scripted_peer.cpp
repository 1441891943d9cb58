#include "tests/support/scripted_peer.h"

#include "parallel/calc.h"

#include <utility>

namespace testsupport {

namespace {

bool CarriesData(uint8_t id) {
    return id == VAR || id == DATA || id == REQ || id == RTS || id == EXIT;
}

// A packet is whole after its header, or after its data and checksum when it carries data.
bool Complete(const ScriptedPeer::Packet &packet) {
    if (packet.size() < 4) return false;
    if (!CarriesData(packet[1])) return true;
    return packet.size() == 4u + (packet[2] | packet[3] << 8) + 2;
}

} // namespace

// Nobody reads the accesses of a scripted conversation, and a long one would pile them up.
ScriptedPeer::ScriptedPeer(Answer answer) : answer_(std::move(answer)) {
    cable_.Record(false);
    cable_.AfterEachByte([this](uint8_t byte) { TakeByte(byte); });
}

void ScriptedPeer::TakeByte(uint8_t byte) {
    packet_.push_back(byte);
    if (!Complete(packet_)) return;
    packets_.push_back(packet_);
    cable_.Queue(answer_(packet_));
    packet_.clear();
}

ScriptedPeer::Packet Header(uint8_t id, uint16_t length) {
    return {0x86, id, uint8_t(length), uint8_t(length >> 8)};
}

ScriptedPeer::Packet DataPacket(uint8_t id, const std::vector<uint8_t> &data) {
    ScriptedPeer::Packet packet = Header(id, uint16_t(data.size()));
    uint16_t sum = 0;
    for (uint8_t b : data)
        sum += b;
    packet.insert(packet.end(), data.begin(), data.end());
    packet.push_back(uint8_t(sum));
    packet.push_back(uint8_t(sum >> 8));
    return packet;
}

ScriptedPeer::Packet Concat(ScriptedPeer::Packet first, const ScriptedPeer::Packet &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace testsupport
