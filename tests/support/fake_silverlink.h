#pragma once
// SilverLinks on a fake USB bus, each with a TI-86 behind it: the calculator's own byte engine
// (packet reader, conversation, memory, faults) at the far end of a wire that moves one byte at
// a time, each taking eight of the calculator's bit times.
#include "cables/silverlink.h"
#include "pc/clock.h"
#include "ti86/calculator.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class FakeSilverLink {
  public:
    // Reads wait on clock: a real clock sleeps, a virtual one is moved on. A new folder starts
    // the calculator with no variables.
    FakeSilverLink(pc::Clock &clock, const std::filesystem::path &folder, uint32_t bitMicros = 0);

    // A handle onto the device, as opening it gives; the device must outlive it.
    std::unique_ptr<cables::UsbDevice> Handle();

    ti86::Memory &memory() { return calc_.memory(); }
    void SetFaults(const ti86::Faults &faults) { calc_.SetFaults(faults); }
    // Bytes the calculator sends without being asked, e.g. to test the read buffering.
    void Queue(const std::vector<uint8_t> &bytes);
    // What the PC's OUT transfers carried, in order.
    const std::vector<uint8_t> &Received() const { return received_; }

    std::vector<cables::UsbEndpoint> endpoints{{0x81, 0x02, 32}, {0x02, 0x02, 32}};
    // When not 0, a bulk transfer waits for the next frame of the bus, as on a full-speed one
    // (1000 us).
    uint32_t frameMicros = 0;
    // Call name ("config", "claim", "endpoints", "in", "out", "clear") to the libusb error it
    // returns, until erased.
    std::map<std::string, int> failures;
    // Every call: "config 1", "claim 0", "in 0x81 32", "out 0x02 4", "clear 0x81", "close".
    std::vector<std::string> calls;

  private:
    class Device;
    struct Timed {
        uint8_t byte;
        uint64_t since; // when it was ready to cross
    };

    int Fail(const std::string &call);
    void AwaitFrame();
    int In(uint8_t *data, int length, int &transferred, unsigned timeoutMillis);
    int Out(const uint8_t *data, int length, int &transferred);
    void Cross(); // moves what the wire has carried by now
    bool CrossNext();
    std::deque<Timed> &NextToCross();
    uint64_t NextCrossing(); // when the next byte will be across, if it starts now

    pc::Clock &clock_;
    uint64_t byteMicros_;
    ti86::Calculator calc_;
    std::deque<Timed> toCalc_, fromCalc_;
    std::deque<uint8_t> arrived_; // across the wire, waiting for an IN transfer
    uint64_t wireFree_ = 0;
    std::vector<uint8_t> received_;
};

// What the calculator sends through the cable, read until it has been quiet for a while.
std::vector<uint8_t> ReadAnswer(cables::ByteTransport &link);

// The cable opened, or null with why not in error and fix.
std::unique_ptr<cables::ByteTransport> Opened(cables::Opening<cables::ByteTransport> opening,
                                              std::string &error, std::string &fix);

// A USB bus with SilverLinks at the given paths.
class FakeUsb : public cables::UsbSystem {
  public:
    std::vector<std::string> Find(uint16_t vendor, uint16_t product) override;
    std::unique_ptr<cables::UsbDevice> Open(const std::string &path, int &result) override;

    std::map<std::string, FakeSilverLink *> devices; // by path
    int openResult = 0;                              // a libusb error for every Open
};

} // namespace testsupport
