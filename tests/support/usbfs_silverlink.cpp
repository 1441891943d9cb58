/*
 * Lets the real libusb talk to a FakeSilverLink by answering its usbfs requests on an emulated
 * device node. The device is first described to umockdev as text, its descriptors built from the
 * fake's endpoints; requests on the node then arrive at Handle and go on to Answer. A bulk
 * transfer takes two of them: Submit carries it out on the fake and queues its URB in done_, and
 * Reap gives the oldest one back. The queue owns a reference to each URB in it, dropped by Reap or
 * by the destructor.
 */
#include "tests/support/usbfs_silverlink.h"

#include <libusb.h>
#include <umockdev.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/ioctl.h>
#include <vector>

#include <linux/usbdevice_fs.h>

namespace testsupport {

namespace {

using Descriptors = std::vector<uint8_t>;

// USB descriptors hold words low byte first.
void AppendWord(Descriptors &bytes, uint16_t word) {
    bytes.push_back(uint8_t(word));
    bytes.push_back(uint8_t(word >> 8));
}

// A device with one configuration of one interface holding these endpoints.
Descriptors DescriptorsOf(uint16_t vendor, uint16_t product,
                          const std::vector<cables::UsbEndpoint> &endpoints) {
    // The device descriptor is 18 bytes long, with the vendor at offsets 8 and 9 and the product
    // at 10 and 11, where AddDevice reads them back.
    Descriptors bytes{18, LIBUSB_DT_DEVICE};
    AppendWord(bytes, 0x0110);
    bytes.insert(bytes.end(), {0, 0, 0, 32});
    AppendWord(bytes, vendor);
    AppendWord(bytes, product);
    AppendWord(bytes, 0x0100);
    bytes.insert(bytes.end(), {0, 0, 0, 1});
    bytes.insert(bytes.end(), {9, LIBUSB_DT_CONFIG});
    // The total covers the configuration, its interface and the endpoints: two endpoints give 9 +
    // 9 + 14 = 32.
    AppendWord(bytes, uint16_t(9 + 9 + 7 * endpoints.size()));
    // One interface, configuration value 1, no name string, powered from the bus, 50 units of 2
    // mA.
    bytes.insert(bytes.end(), {1, 1, 0, 0x80, 50});
    bytes.insert(bytes.end(),
                 {9, LIBUSB_DT_INTERFACE, 0, 0, uint8_t(endpoints.size()), 0xFF, 0, 0, 0});
    for (const cables::UsbEndpoint &endpoint : endpoints) {
        bytes.insert(bytes.end(), {7, LIBUSB_DT_ENDPOINT, endpoint.address, endpoint.attributes});
        AppendWord(bytes, endpoint.maxPacket);
        bytes.push_back(0);
    }
    return bytes;
}

// The address is filled up to three digits, so 4 gives "bus/usb/001/004"; AddDevice takes DEVNUM
// from these last three characters.
std::string DeviceNode(int address) {
    char node[32];
    std::snprintf(node, sizeof node, "bus/usb/001/%03d", address);
    return node;
}

// Hubs come before the devices on them, so a device's sysfs folder lies inside its hub's.
std::string SysfsPath(const std::string &path) {
    // Each dot ends the name of a hub on the way: "1-3.2" gives "/devices/usb1/1-3/1-3.2".
    std::string folder = "/devices/usb1";
    for (size_t at = path.find('.'); at != std::string::npos; at = path.find('.', at + 1))
        folder += "/" + path.substr(0, at);
    return folder + "/" + path;
}

// Writes the device as one umockdev record: P is its sysfs path, N its node, E its udev
// properties, A its sysfs attributes and H the descriptors in hex. The attribute values end in an
// escaped newline, as sysfs files end in a real one.
void AddDevice(UMockdevTestbed *testbed, const std::string &path, int address,
               const Descriptors &descriptors) {
    std::string hex;
    for (uint8_t byte : descriptors) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        hex += digits;
    }
    // Holds both ids as "vvvv:pppp": the first four characters go into idVendor, the four after
    // the colon into idProduct.
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", descriptors[9] << 8 | descriptors[8],
                  descriptors[11] << 8 | descriptors[10]);
    std::string node = DeviceNode(address);
    std::string number = std::to_string(address);
    std::string text =
        "P: " + SysfsPath(path) + "\nN: " + node + "\nE: DEVNAME=/dev/" + node +
        "\nE: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\nE: BUSNUM=001\nE: DEVNUM=" +
        node.substr(node.size() - 3) + "\nA: busnum=1\\n\nA: devnum=" + number +
        "\\n\nA: speed=12\\n\nA: bConfigurationValue=1\\n\nA: idVendor=" + std::string(ids, 4) +
        "\\n\nA: idProduct=" + std::string(ids + 5, 4) + "\\n\nH: descriptors=" + hex + "\n";
    GError *error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, text.c_str(), &error)) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("umockdev: " + message);
    }
}

// What the kernel's usbfs says for what libusb says.
int Errno(int result) {
    switch (result) {
    case 0:
    case LIBUSB_ERROR_TIMEOUT: // an IN transfer with nothing to carry ends at once, empty
        return 0;
    case LIBUSB_ERROR_PIPE:
        return EPIPE;
    case LIBUSB_ERROR_NO_DEVICE:
        return ENODEV;
    case LIBUSB_ERROR_BUSY:
        return EBUSY;
    case LIBUSB_ERROR_ACCESS:
        return EACCES;
    default:
        return EIO;
    }
}

// The unsigned int a request's argument points to (an interface, an endpoint).
unsigned Value(UMockdevIoctlData *pointer) {
    UMockdevIoctlData *value = umockdev_ioctl_data_resolve(pointer, 0, sizeof(unsigned), nullptr);
    // An argument that cannot be read gives all ones, which the callers narrow to interface or
    // configuration -1, or endpoint 0xFF.
    if (!value) return ~0u;
    unsigned result;
    std::memcpy(&result, value->data, sizeof result);
    g_object_unref(value);
    return result;
}

} // namespace

bool InUsbTestbed() {
    return umockdev_in_mock_environment();
}

void AddUsbHub(UMockdevTestbed *testbed, const std::string &path, int address) {
    // The hub has a single endpoint, an interrupt IN one with packets of 4 bytes.
    AddDevice(testbed, path, address, DescriptorsOf(0x1D6B, 0x0002, {{0x81, 0x03, 4}}));
}

UsbfsSilverLink::UsbfsSilverLink(UMockdevTestbed *testbed, const std::string &path, int address,
                                 FakeSilverLink &fake)
    : testbed_(testbed), node_("/dev/" + DeviceNode(address)), device_(fake.Handle()),
      handler_(umockdev_ioctl_base_new()) {
    // The device goes in first, since the handler is attached to the node this creates. The signal
    // carries this object's address, so the object must stay where it is.
    AddDevice(testbed, path, address,
              DescriptorsOf(cables::SilverLinkVendor, cables::SilverLinkProduct, fake.endpoints));
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(Handle), this);
    if (!umockdev_testbed_attach_ioctl(testbed, node_.c_str(), handler_, nullptr))
        throw std::runtime_error("umockdev: cannot answer " + node_);
}

UsbfsSilverLink::~UsbfsSilverLink() {
    // Detached before anything is released, because a request answered later would still use
    // done_.
    umockdev_testbed_detach_ioctl(testbed_, node_.c_str(), nullptr);
    g_object_unref(handler_);
    for (UMockdevIoctlData *urb : done_)
        g_object_unref(urb);
}

// GLib calls back a plain function, so the object comes along as the user data given to
// g_signal_connect. TRUE says that the request has been dealt with.
int UsbfsSilverLink::Handle(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self) {
    static_cast<UsbfsSilverLink *>(self)->Answer(client);
    return TRUE;
}

// Requests libusb makes that a SilverLink does not care about (its capabilities, releasing the
// interface) succeed.
void UsbfsSilverLink::Answer(UMockdevIoctlClient *client) {
    unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    int error = 0;
    // Reaping without waiting stays possible after the unplugging, so libusb can still collect
    // transfers that were finished before it; once the queue is empty it gets EAGAIN. Other
    // requests fail with ENODEV.
    if (unplugged_ && request != USBDEVFS_REAPURBNDELAY) {
        error = ENODEV;
    } else if (request == USBDEVFS_SUBMITURB) {
        error = Submit(arg);
    } else if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        // Both kinds of reaping end at once: with nothing finished, even the waiting one gets
        // EAGAIN.
        error = Reap(arg);
    } else if (request == USBDEVFS_CLAIMINTERFACE || request == USBDEVFS_DISCONNECT_CLAIM) {
        // Both requests can share Value, because the argument of USBDEVFS_DISCONNECT_CLAIM is a
        // structure that begins with the interface number.
        error = Errno(device_->ClaimInterface(int(Value(arg))));
    } else if (request == USBDEVFS_SETCONFIGURATION) {
        error = Errno(device_->SetConfiguration(int(Value(arg))));
    } else if (request == USBDEVFS_CLEAR_HALT) {
        error = Errno(device_->ClearHalt(uint8_t(Value(arg))));
    }
    // Completes as an ioctl does: -1 with errno set on failure, otherwise 0.
    umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
}

// The transfer is done at once; it waits to be reaped.
int UsbfsSilverLink::Submit(UMockdevIoctlData *pointer) {
    UMockdevIoctlData *urbData =
        umockdev_ioctl_data_resolve(pointer, 0, sizeof(usbdevfs_urb), nullptr);
    if (!urbData) return EFAULT;
    auto *urb = reinterpret_cast<usbdevfs_urb *>(urbData->data);
    // A second step follows the buffer pointer inside the URB, so that the fake works on the
    // transfer's bytes.
    UMockdevIoctlData *buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                            size_t(urb->buffer_length), nullptr);
    if (!buffer) {
        g_object_unref(urbData);
        return EFAULT;
    }
    int transferred = 0;
    int result =
        device_->BulkTransfer(urb->endpoint, buffer->data, urb->buffer_length, transferred, 0);
    g_object_unref(buffer);
    urb->actual_length = transferred;
    // usbfs reports a transfer's outcome as a negated errno, so a stalled endpoint gives -EPIPE.
    // The submission itself still succeeds, and libusb learns of the failure when it reaps.
    urb->status = -Errno(result);
    // The reference passes to the queue here and is therefore not dropped as on the failing paths
    // above.
    done_.push_back(urbData);
    return 0;
}

int UsbfsSilverLink::Reap(UMockdevIoctlData *pointer) {
    if (done_.empty()) return EAGAIN;
    UMockdevIoctlData *where = umockdev_ioctl_data_resolve(pointer, 0, sizeof(void *), nullptr);
    if (!where) return EFAULT;
    // Hands back the address of the URB libusb submitted, by which it recognises its transfer. If
    // the argument could not be resolved, the URB has stayed in the queue.
    umockdev_ioctl_data_set_ptr(where, 0, done_.front());
    g_object_unref(where);
    g_object_unref(done_.front()); // the pointer holds it until the request completes
    done_.pop_front();
    return 0;
}

} // namespace testsupport
