/*
 * Plays the PC's end of the link cable on a parallel port, one bit at a time over two lines, and
 * builds packets as either end sends them. Send and Receive repeat the byte routines, and
 * ReceivePacket reads a header to learn how much follows. The byte routines take their start time
 * once, so the timeout covers a whole byte and not each bit.
 */
#include "tests/support/wire_pc.h"

namespace testsupport {

namespace {

// In the status, a set bit means that the line is high; in the data written, PullA and PullB each
// draw one line low and Release lets both go.
constexpr uint8_t LineA = 0x20, LineB = 0x10;
constexpr uint8_t Release = 3, PullA = 2, PullB = 1;

bool CarriesData(uint8_t command) {
    return command == 0x06 || command == 0x15 || command == 0x36 || command == 0xA2 ||
           command == 0xC9;
}

} // namespace

bool WirePc::WaitFor(uint8_t mask, bool high, uint64_t start) {
    while (((port_.ReadStatus() & mask) != 0) != high) {
        clock_.Poll();
        if (clock_.Micros() - start > byteTimeoutMicros_) return false;
    }
    return true;
}

bool WirePc::SendByte(uint8_t byte) {
    uint64_t start = clock_.Micros();
    // Bits go out lowest first, a one on line A and a zero on line B; the other end answers by
    // pulling the opposite line. So 0x05 pulls A, B, A and then B five times.
    for (int i = 0; i < 8; i++, byte >>= 1) {
        bool one = byte & 1;
        port_.WriteData(one ? PullA : PullB);
        bool acknowledged = WaitFor(one ? LineB : LineA, false, start);
        // Comes before the check, so that a timeout does not leave the line pulled.
        port_.WriteData(Release);
        if (!acknowledged || !WaitFor(one ? LineB : LineA, true, start)) return false;
    }
    return true;
}

std::optional<uint8_t> WirePc::ReceiveByte() {
    uint64_t start = clock_.Micros();
    uint8_t byte = 0;
    for (int i = 0; i < 8; i++) {
        uint8_t lines;
        while ((lines = Lines()) == (LineA | LineB)) {
            clock_.Poll();
            if (clock_.Micros() - start > byteTimeoutMicros_) return std::nullopt;
        }
        bool one = lines == LineB; // line A low
        // Each bit enters at the top and moves down, so after eight rounds the first one received
        // is bit 0.
        byte = uint8_t(byte >> 1 | (one ? 0x80 : 0));
        port_.WriteData(one ? PullB : PullA);
        bool released = WaitFor(one ? LineA : LineB, true, start);
        port_.WriteData(Release);
        if (!released) return std::nullopt;
    }
    return byte;
}

bool WirePc::Send(const Bytes &bytes) {
    for (uint8_t byte : bytes)
        if (!SendByte(byte)) return false;
    return true;
}

Bytes WirePc::Receive(size_t count) {
    Bytes bytes;
    while (bytes.size() < count) {
        std::optional<uint8_t> byte = ReceiveByte();
        // A timeout ends the reading but keeps what has come, so a caller sees it as a short
        // result.
        if (!byte) break;
        bytes.push_back(*byte);
    }
    return bytes;
}

Bytes WirePc::ReceivePacket() {
    Bytes packet = Receive(4);
    if (packet.size() < 4 || !CarriesData(packet[1])) return packet;
    // The two extra bytes are the checksum: a length of 0A 00 means 12 more bytes.
    Bytes rest = Receive(size_t(packet[2] | packet[3] << 8) + 2);
    packet.insert(packet.end(), rest.begin(), rest.end());
    return packet;
}

bool WirePc::PullAndHold() {
    // Begins a one bit without finishing it: line A stays low after the return, until a later
    // write such as Idle's releases it.
    port_.WriteData(PullA);
    return WaitFor(LineB, false, clock_.Micros());
}

void WirePc::Idle(uint64_t micros) {
    port_.WriteData(Release);
    for (uint64_t end = clock_.Micros() + micros; clock_.Micros() < end;) {
        clock_.Advance(1000);
        // The value is dropped, but the port is accessed at every millisecond step and not just at
        // the end.
        port_.ReadStatus();
    }
}

// The bytes go in one by one: GCC 12 takes a range insert after a braced start for a copy out
// of bounds (-Warray-bounds, -Wstringop-overread).
Bytes PcPacket(uint8_t command, const Bytes &data) {
    Bytes packet{0x06, command, uint8_t(data.size()), uint8_t(data.size() >> 8)};
    if (!CarriesData(command)) return packet;
    uint16_t sum = 0;
    for (uint8_t byte : data) {
        sum = uint16_t(sum + byte);
        packet.push_back(byte);
    }
    packet.push_back(uint8_t(sum));
    packet.push_back(uint8_t(sum >> 8));
    return packet;
}

Bytes PcVarHeader(uint16_t size, uint8_t type, const std::string &name) {
    Bytes header{uint8_t(size), uint8_t(size >> 8), type, uint8_t(name.size())};
    for (char c : name)
        header.push_back(uint8_t(c));
    // A nameless header still gets one zero byte, which makes it 5 bytes long.
    if (name.empty()) header.push_back(0);
    return header;
}

Bytes CalcPacket(uint8_t command, const Bytes &data) {
    Bytes packet = PcPacket(command, data);
    // The checksum covers the data alone, so the machine byte can be replaced afterwards.
    packet[0] = 0x86;
    return packet;
}

Bytes CalcAck(uint16_t length) {
    return {0x86, 0x56, uint8_t(length), uint8_t(length >> 8)};
}

} // namespace testsupport
