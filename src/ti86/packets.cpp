/*
 * Turns packets into link bytes and rebuilds them from bytes arriving one at a time. CarriesData
 * picks the layout in both directions: four bytes ending in a length word, or those four followed
 * by data and a 16-bit sum, low bytes first. Take gathers bytes until that layout is complete,
 * then empties its buffer for the next packet.
 */
#include "ti86/packets.h"

#include <algorithm>

namespace ti86 {

bool CarriesData(uint8_t command) {
    switch (command) {
    case Var:
    case Data:
    case Exit:
    case Req:
    case Rts:
        return true;
    default:
        return false;
    }
}

uint16_t Checksum(const std::vector<uint8_t> &data) {
    uint16_t sum = 0;
    for (uint8_t byte : data)
        sum = uint16_t(sum + byte);
    return sum;
}

std::vector<uint8_t> Encode(const Packet &packet) {
    if (!CarriesData(packet.command))
        return {MachineId, packet.command, uint8_t(packet.length), uint8_t(packet.length >> 8)};
    // The length word comes from the data itself; packet.length is not used here.
    size_t length = packet.data.size();
    uint16_t sum = Checksum(packet.data);
    std::vector<uint8_t> bytes(4 + length + 2);
    bytes[0] = MachineId;
    bytes[1] = packet.command;
    bytes[2] = uint8_t(length);
    bytes[3] = uint8_t(length >> 8);
    std::copy(packet.data.begin(), packet.data.end(), bytes.begin() + 4);
    bytes[4 + length] = uint8_t(sum);
    bytes[5 + length] = uint8_t(sum >> 8);
    return bytes;
}

std::optional<Packet> PacketReader::Take(uint8_t byte) {
    bytes_.push_back(byte);
    if (bytes_.size() < 4) return std::nullopt;
    Packet packet{bytes_[1], {}, true};
    if (!CarriesData(packet.command)) {
        packet.length = uint16_t(bytes_[2] | bytes_[3] << 8);
    } else {
        size_t length = bytes_[2] | bytes_[3] << 8;
        // Header, data and sum: a length of 3 is complete at the ninth byte.
        if (bytes_.size() < 4 + length + 2) return std::nullopt;
        packet.data.assign(bytes_.begin() + 4, bytes_.begin() + 4 + long(length));
        uint16_t sum = bytes_[4 + length] | bytes_[5 + length] << 8;
        // A wrong sum still yields the packet, marked as not intact.
        packet.intact = sum == Checksum(packet.data);
    }
    bytes_.clear();
    return packet;
}

} // namespace ti86
