#pragma once
// A PC on the calculator's cable, played by the test bit by bit.
#include "pc/clock.h"
#include "pc/parport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// A PC on the calculator's cable, played by the test: it drives the two lines itself, one
// handshaked bit at a time, advancing a virtual clock with every status read it makes.
class WirePc {
  public:
    // About the program's 73-tick limit for one byte.
    static constexpr uint64_t ByteTimeoutMicros = 4'000'000;

    WirePc(pc::ParallelPort &port, pc::VirtualClock &clock,
           uint64_t byteTimeoutMicros = ByteTimeoutMicros)
        : port_(port), clock_(clock), byteTimeoutMicros_(byteTimeoutMicros) {}

    bool SendByte(uint8_t byte);          // false when the calculator does not take it in time
    std::optional<uint8_t> ReceiveByte(); // nothing when no byte comes in time
    bool Send(const Bytes &bytes);        // stops at the first byte not taken
    Bytes Receive(size_t count);          // fewer bytes when the link goes quiet
    Bytes ReceivePacket();                // one whole packet as sent; what came of it on a time-out
    // Pulls line A as if starting a 1 bit and leaves it pulled once the calculator acknowledges.
    bool PullAndHold();
    // Lets time pass with both lines released, reading the status now and then.
    void Idle(uint64_t micros);

    uint8_t Lines() { return port_.ReadStatus() & 0x30; }

  private:
    bool WaitFor(uint8_t mask, bool high, uint64_t start);

    pc::ParallelPort &port_;
    pc::VirtualClock &clock_;
    uint64_t byteTimeoutMicros_;
};

// A packet from the PC: machine byte 06, the id, the length and, with data, the data and its sum.
Bytes PcPacket(uint8_t command, const Bytes &data = {});
// A variable header as the PC sends it, the name unpadded.
Bytes PcVarHeader(uint16_t size, uint8_t type, const std::string &name);
// A packet from the calculator: machine byte 86, otherwise as PcPacket.
Bytes CalcPacket(uint8_t command, const Bytes &data = {});
// The calculator's ACK, which carries the data length of the packet it acknowledges.
Bytes CalcAck(uint16_t length);

} // namespace testsupport
