#pragma once
// A cable that carries whole bytes, its own electronics doing the two-line handshake with the
// calculator: the GrayLink on a tty, the SilverLink over USB.
#include "cables/opening.h"
#include <cstddef>
#include <cstdint>

#include <string>

namespace cables {

class ByteTransport {
  public:
    virtual ~ByteTransport() = default;
    // Queues bytes for the calculator; false when the cable is gone or refused them.
    virtual bool Write(const uint8_t *bytes, size_t count) = 0;
    // Sends what is queued now: the program has turned to listen.
    virtual bool Flush() = 0;
    // Takes what has arrived from the calculator, up to max bytes, without waiting.
    virtual size_t Read(uint8_t *bytes, size_t max) = 0;
    // Waits up to micros for the cable to bring something: the calculator's next byte, or room
    // for what is queued, or one of its own bytes reaching the calculator; so a program that waits
    // for it does not spin. Nothing for a cable whose Read waits itself.
    virtual void Wait(uint64_t micros) { (void)micros; }
    // The bytes Write took that have not reached the calculator yet: still queued, or still on
    // their way. None for a cable whose writes wait for the calculator themselves.
    virtual size_t Unsent() const { return 0; }
    // What the window title names: "GrayLink /dev/ttyUSB0", "SilverLink (USB 1-4)".
    virtual std::string Describe() const = 0;
};

// A cable (as Describe names it) lost while the program runs, for error: kept for what the
// program says of the failure it causes, and told to the wire trace, if one is written.
void NoteLost(const std::string &cable, int error);
struct Lost {
    std::string cable; // empty while none is lost
    Problem problem;
};
const Lost &LostCable();

} // namespace cables
