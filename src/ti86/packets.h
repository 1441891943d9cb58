#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace ti86 {

// Command ids of the link protocol.
enum Command : uint8_t {
    Var = 0x06,
    Cts = 0x09,
    Data = 0x15,
    Exit = 0x36,
    Ack = 0x56,
    Err = 0x5A, // a checksum that did not match: the packet is to be sent again
    Rdy = 0x68, // the ready check
    Scr = 0x6D,
    Cmd = 0x87, // a remote key: the key's code in the length word
    Eot = 0x92,
    Req = 0xA2,
    Rts = 0xC9,
};

constexpr uint8_t MachineId = 0x86; // in every packet the calculator sends

struct Packet {
    uint8_t command = 0;
    std::vector<uint8_t> data = {}; // empty for a header-only packet
    bool intact = true;             // a received packet whose checksum matched its data
    uint16_t length = 0;            // the length word of a bare packet
};

// Whether packets with this id carry data and a checksum; the others are a bare header.
bool CarriesData(uint8_t command);
uint16_t Checksum(const std::vector<uint8_t> &data);

// The bytes of a packet the calculator sends.
std::vector<uint8_t> Encode(const Packet &packet);

// Gathers the bytes the PC sends into packets.
class PacketReader {
  public:
    std::optional<Packet> Take(uint8_t byte);
    bool Partial() const { return !bytes_.empty(); }
    void Reset() { bytes_.clear(); }

  private:
    std::vector<uint8_t> bytes_;
};

} // namespace ti86
