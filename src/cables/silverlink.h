#pragma once
// The SilverLink, TI's USB graph link: its own electronics do the handshake with the calculator,
// and the link protocol's bytes travel both ways over a pair of bulk endpoints.
#include "cables/byte_transport.h"
#include "cables/opening.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace cables {

constexpr uint16_t SilverLinkVendor = 0x0451, SilverLinkProduct = 0xE001;

struct UsbEndpoint {
    uint8_t address;    // bit 7 set for IN
    uint8_t attributes; // the transfer type in bits 0-1: 2 for bulk
    uint16_t maxPacket;
};

// One opened USB device, as libusb offers it; results are libusb's (0 or a LIBUSB_ERROR code).
// The interface is released and the device closed when destroyed.
class UsbDevice {
  public:
    virtual ~UsbDevice() = default;
    virtual int SetConfiguration(int configuration) = 0; // nothing when already active
    virtual int ClaimInterface(int interface) = 0;
    // The endpoints of the interface in the active configuration.
    virtual int Endpoints(int interface, std::vector<UsbEndpoint> &endpoints) = 0;
    virtual int BulkTransfer(uint8_t endpoint, uint8_t *data, int length, int &transferred,
                             unsigned timeoutMillis) = 0;
    virtual int ClearHalt(uint8_t endpoint) = 0;
};

// The machine's USB devices, so a test can put fake ones in their place.
class UsbSystem {
  public:
    virtual ~UsbSystem() = default;
    // The bus-port paths ("1-4", "3-1.2") of the devices with these ids, sorted.
    virtual std::vector<std::string> Find(uint16_t vendor, uint16_t product) = 0;
    // Null, with the libusb error in result, when the device at that path cannot be opened.
    virtual std::unique_ptr<UsbDevice> Open(const std::string &path, int &result) = 0;
};

UsbSystem &Libusb(); // the real one

class SilverLink : public ByteTransport {
  public:
    // A read waits no longer than this for the cable; a write gives the cable this long to take
    // a packet (about what the calculator needs for one) before it is tried again later.
    static constexpr unsigned ReadMillis = 1, WriteMillis = 20;

    struct Endpoints {
        UsbEndpoint in, out;
    };

    SilverLink(std::unique_ptr<UsbDevice> device, const Endpoints &endpoints, std::string path);

    // Whole packets go at once; the rest waits for more or for Flush.
    bool Write(const uint8_t *bytes, size_t count) override;
    bool Flush() override;
    size_t Read(uint8_t *bytes, size_t max) override;
    std::string Describe() const override { return "SilverLink (USB " + path_ + ")"; }

    // Clears the halt on both endpoints, as after a stall.
    bool Reset();

  private:
    bool SendPackets(bool all);
    bool Failed(int result); // notes a device that is gone, clears a stall

    std::unique_ptr<UsbDevice> device_;
    Endpoints endpoints_;
    std::string path_;
    std::deque<uint8_t> inbox_;  // read from the cable, not yet taken
    std::vector<uint8_t> queue_; // for the cable, not yet sent
    bool gone_ = false;
};

// The bulk IN and OUT endpoints among an interface's; false when it lacks one.
bool FindBulkEndpoints(const std::vector<UsbEndpoint> &endpoints, SilverLink::Endpoints &found);

// One description per SilverLink plugged in: "SilverLink (USB 1-4)".
std::vector<std::string> FindSilverLinks(UsbSystem &system);
std::vector<std::string> FindSilverLinks();

// Opens the which-th SilverLink found (from 1), configured, claimed and reset.
Opening<ByteTransport> OpenSilverLink(UsbSystem &system, int which);
Opening<ByteTransport> OpenSilverLink(int which);

} // namespace cables
