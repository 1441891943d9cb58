#pragma once
// SilverLinks on the USB bus umockdev emulates, for tests through the real libusb: the
// testbed's sysfs holds each device's descriptors, and the usbfs requests libusb makes on its
// device node are answered by a FakeSilverLink. The test program must run under
// umockdev-wrapper.
#include "tests/support/fake_silverlink.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace testsupport {

// Whether the process runs in umockdev's emulated machine.
bool InUsbTestbed();

// A device on the testbed that is not a SilverLink: a hub its path runs through.
void AddUsbHub(UMockdevTestbed *testbed, const std::string &path, int address);

class UsbfsSilverLink {
  public:
    // Adds the device at its sysfs name ("1-4", "1-3.2"; the hubs on the way must be there) with
    // the fake's endpoints, at the given address on bus 1.
    UsbfsSilverLink(UMockdevTestbed *testbed, const std::string &path, int address,
                    FakeSilverLink &fake);
    ~UsbfsSilverLink();
    UsbfsSilverLink(const UsbfsSilverLink &) = delete;
    UsbfsSilverLink &operator=(const UsbfsSilverLink &) = delete;

    // From now on every transfer fails as on a device that is gone.
    void Unplug() { unplugged_ = true; }

  private:
    static int Handle(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self);
    void Answer(UMockdevIoctlClient *client);
    int Submit(UMockdevIoctlData *pointer);
    int Reap(UMockdevIoctlData *pointer);

    UMockdevTestbed *testbed_;
    std::string node_;
    std::unique_ptr<cables::UsbDevice> device_;
    UMockdevIoctlBase *handler_;
    std::deque<UMockdevIoctlData *> done_; // finished transfers, until libusb reaps them
    std::atomic<bool> unplugged_ = false;  // set by the test, read where umockdev answers
};

} // namespace testsupport
