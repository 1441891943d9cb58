/*
 * Carries the link protocol's bytes to and from a SilverLink through libusb. OpenSilverLink finds
 * devices by id, picks one from the sorted bus-port paths, configures and claims it, and hands it
 * to a SilverLink, which owns it from then on. Written bytes gather in queue_ and leave a packet
 * at a time; reads are served from inbox_, refilled by a single short transfer when it is empty.
 * Transfer errors other than a timeout go through Failed, which clears a stall or marks the device
 * gone for good.
 */
#include "cables/silverlink.h"

#include <libusb.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace cables {

namespace {

constexpr int Configuration = 1, Interface = 0;

const char *const PlugIn = "plug the cable in";

// libusb's failures read as the same failures of any other device.
Problem Explain(int result) {
    static const Fixes fixes{"install the udev rule 60-tarvik-silverlink.rules (see the README), "
                             "then plug the cable in again",
                             PlugIn};
    // Codes with an errno counterpart share the wording used for other devices; the rest are told
    // in libusb's own words, with no fix.
    switch (result) {
    case LIBUSB_ERROR_ACCESS:
        return Explain(EACCES, fixes);
    case LIBUSB_ERROR_NO_DEVICE:
        return Explain(ENODEV, fixes);
    case LIBUSB_ERROR_BUSY:
        return Explain(EBUSY, fixes);
    default:
        return {libusb_strerror(result), ""};
    }
}

// Owns the handle, which is why it cannot be copied: two owners would close it twice.
class LibusbDevice : public UsbDevice {
  public:
    explicit LibusbDevice(libusb_device_handle *handle) : handle_(handle) {}
    ~LibusbDevice() override {
        // claimed_ stays -1 until a claim succeeds, so a device refused earlier is only closed.
        // The release needs the handle still open.
        if (claimed_ >= 0) libusb_release_interface(handle_, claimed_);
        libusb_close(handle_);
    }
    LibusbDevice(const LibusbDevice &) = delete;
    LibusbDevice &operator=(const LibusbDevice &) = delete;

    // Setting the active configuration again would reset the device.
    int SetConfiguration(int configuration) override {
        int active = 0;
        if (libusb_get_configuration(handle_, &active) == 0 && active == configuration) return 0;
        return libusb_set_configuration(handle_, configuration);
    }

    int ClaimInterface(int interface) override {
        // Must come before the claim, which is when libusb detaches a kernel driver; the release
        // attaches it again.
        libusb_set_auto_detach_kernel_driver(handle_, 1); // not every platform can
        int result = libusb_claim_interface(handle_, interface);
        if (result == 0) claimed_ = interface;
        return result;
    }

    int Endpoints(int interface, std::vector<UsbEndpoint> &endpoints) override {
        libusb_config_descriptor *config = nullptr;
        int result = libusb_get_active_config_descriptor(libusb_get_device(handle_), &config);
        if (result != 0) return result;
        // Stands unless the interface turns up; one without endpoints still counts as found.
        result = LIBUSB_ERROR_NOT_FOUND;
        for (int i = 0; i < config->bNumInterfaces; i++) {
            // The descriptor's own number is compared, since an interface's position in the array
            // need not match it.
            const libusb_interface &alternates = config->interface[i];
            if (alternates.num_altsetting < 1 ||
                alternates.altsetting[0].bInterfaceNumber != interface)
                continue;
            const libusb_interface_descriptor &setting = alternates.altsetting[0];
            for (int e = 0; e < setting.bNumEndpoints; e++) {
                const libusb_endpoint_descriptor &endpoint = setting.endpoint[e];
                endpoints.push_back(
                    {endpoint.bEndpointAddress, endpoint.bmAttributes, endpoint.wMaxPacketSize});
            }
            result = 0;
        }
        // The endpoints were copied out above, so nothing refers to the descriptor any more.
        libusb_free_config_descriptor(config);
        return result;
    }

    int BulkTransfer(uint8_t endpoint, uint8_t *data, int length, int &transferred,
                     unsigned timeoutMillis) override {
        return libusb_bulk_transfer(handle_, endpoint, data, length, &transferred, timeoutMillis);
    }

    int ClearHalt(uint8_t endpoint) override { return libusb_clear_halt(handle_, endpoint); }

  private:
    libusb_device_handle *handle_;
    int claimed_ = -1;
};

class LibusbSystem : public UsbSystem {
  public:
    // A failed init is kept, not thrown: Find then returns an empty list and Open reports the
    // code.
    LibusbSystem() : initResult_(libusb_init(&context_)) {}
    ~LibusbSystem() override {
        if (initResult_ == 0) libusb_exit(context_);
    }

    std::vector<std::string> Find(uint16_t vendor, uint16_t product) override {
        // Sorted as numbers, not text, so 1-2 comes before 1-10.
        std::vector<std::pair<int, std::vector<uint8_t>>> places;
        Each(vendor, product, [&](libusb_device *device) {
            places.push_back(Place(device));
            return false;
        });
        std::sort(places.begin(), places.end());
        std::vector<std::string> paths;
        for (const auto &place : places)
            paths.push_back(Path(place));
        return paths;
    }

    std::unique_ptr<UsbDevice> Open(const std::string &path, int &result) override {
        // Stands when no device matches the path, or when libusb never started and none is
        // visited.
        result = initResult_ ? initResult_ : int(LIBUSB_ERROR_NO_DEVICE);
        libusb_device_handle *handle = nullptr;
        Each(SilverLinkVendor, SilverLinkProduct, [&](libusb_device *device) {
            if (Path(Place(device)) != path) return false;
            // Opened while the list still holds its reference to the device; the handle then keeps
            // its own.
            result = libusb_open(device, &handle);
            return true;
        });
        if (result != 0) return nullptr;
        return std::make_unique<LibusbDevice>(handle);
    }

  private:
    // A failed port query counts as no ports, leaving the bus number alone.
    static std::pair<int, std::vector<uint8_t>> Place(libusb_device *device) {
        uint8_t ports[8];
        int count = std::max(libusb_get_port_numbers(device, ports, sizeof ports), 0);
        return {libusb_get_bus_number(device), std::vector<uint8_t>(ports, ports + count)};
    }

    // Bus 3 with ports 1 and 2 gives "3-1.2"; without ports it is just "3".
    static std::string Path(const std::pair<int, std::vector<uint8_t>> &place) {
        std::string path = std::to_string(place.first);
        for (size_t i = 0; i < place.second.size(); i++)
            path += (i ? "." : "-") + std::to_string(place.second[i]);
        return path;
    }

    // Calls visit for each device with these ids until it returns true.
    template <typename Visit> void Each(uint16_t vendor, uint16_t product, Visit visit) {
        if (initResult_ != 0) return;
        libusb_device **list = nullptr;
        ssize_t count = libusb_get_device_list(context_, &list);
        for (ssize_t i = 0; i < count; i++) {
            libusb_device_descriptor descriptor;
            if (libusb_get_device_descriptor(list[i], &descriptor) == 0 &&
                descriptor.idVendor == vendor && descriptor.idProduct == product && visit(list[i]))
                break;
        }
        // Also drops the list's references, so visit must not keep a device pointer. A negative
        // count means there is no list to free.
        if (count >= 0) libusb_free_device_list(list, 1);
    }

    // Must stay declared before initResult_: members are initialised in this order, and the null
    // would otherwise overwrite the context libusb_init stored.
    libusb_context *context_ = nullptr;
    int initResult_;
};

// The low 11 bits hold the packet size. Zero is refused because SendPackets loops while the queue
// holds at least one packet, which would then be true even of an empty queue.
bool IsBulk(const UsbEndpoint &endpoint) {
    return (endpoint.attributes & 0x03) == LIBUSB_TRANSFER_TYPE_BULK &&
           (endpoint.maxPacket & 0x7FF) != 0;
}

} // namespace

UsbSystem &Libusb() {
    static LibusbSystem system;
    return system;
}

SilverLink::SilverLink(std::unique_ptr<UsbDevice> device, const Endpoints &endpoints,
                       std::string path)
    : device_(std::move(device)), endpoints_(endpoints), path_(std::move(path)) {}

// True means accepted, not sent: with 32-byte packets, 70 bytes send 64 at best and leave 6
// queued.
bool SilverLink::Write(const uint8_t *bytes, size_t count) {
    if (gone_) return false;
    queue_.insert(queue_.end(), bytes, bytes + count);
    return SendPackets(false);
}

bool SilverLink::Flush() {
    return !gone_ && SendPackets(true);
}

// Whole packets, and with all the last short one too. What the cable does not take in time
// stays queued for the next try.
bool SilverLink::SendPackets(bool all) {
    size_t packet = endpoints_.out.maxPacket;
    while (queue_.size() >= packet || (all && !queue_.empty())) {
        int sent = 0;
        int result = device_->BulkTransfer(endpoints_.out.address, queue_.data(),
                                           int(std::min(packet, queue_.size())), sent, WriteMillis);
        // Done before looking at the result, as a transfer that timed out or failed may have moved
        // some bytes; keeping them would send them twice.
        queue_.erase(queue_.begin(), queue_.begin() + sent);
        if (result == LIBUSB_ERROR_TIMEOUT) return true;
        // After a cleared stall the caller sees success, and the unsent bytes wait in queue_.
        if (result != 0) return !Failed(result);
    }
    return true;
}

// Makes at most one transfer, and none while inbox_ has bytes. Zero means nothing arrived or the
// device is gone.
size_t SilverLink::Read(uint8_t *bytes, size_t max) {
    if (inbox_.empty() && !gone_) {
        // A full packet's room whatever max is, since a packet larger than the buffer would be an
        // overflow error; the surplus stays in inbox_.
        std::vector<uint8_t> packet(endpoints_.in.maxPacket);
        int got = 0;
        int result = device_->BulkTransfer(endpoints_.in.address, packet.data(), int(packet.size()),
                                           got, ReadMillis);
        inbox_.insert(inbox_.end(), packet.begin(), packet.begin() + got);
        if (result != 0 && result != LIBUSB_ERROR_TIMEOUT) Failed(result);
    }
    size_t count = std::min(max, inbox_.size());
    std::copy_n(inbox_.begin(), count, bytes);
    inbox_.erase(inbox_.begin(), inbox_.begin() + count);
    return count;
}

// Both halts are cleared before either result is judged, so a failure on IN does not skip OUT.
bool SilverLink::Reset() {
    int in = device_->ClearHalt(endpoints_.in.address);
    int out = device_->ClearHalt(endpoints_.out.address);
    return in == 0 && out == 0;
}

// A stall is cleared and the transfer tried again later; a device that is gone stays gone.
bool SilverLink::Failed(int result) {
    // Returns true when the caller should give up, false once a stall is cleared. The loss is
    // noted before gone_ is set, hence just once; other errors leave gone_ alone, so a later call
    // tries again.
    if (result == LIBUSB_ERROR_PIPE) return !Reset();
    if (result == LIBUSB_ERROR_NO_DEVICE && !gone_) NoteLost(Describe(), ENODEV);
    gone_ = gone_ || result == LIBUSB_ERROR_NO_DEVICE;
    return true;
}

// The first bulk endpoint each way wins: of 0x81, 0x02 and 0x83, IN is 0x81 and OUT 0x02. On
// false, found may be half filled.
bool FindBulkEndpoints(const std::vector<UsbEndpoint> &endpoints, SilverLink::Endpoints &found) {
    bool in = false, out = false;
    for (const UsbEndpoint &endpoint : endpoints) {
        if (!IsBulk(endpoint)) continue;
        bool isIn = endpoint.address & LIBUSB_ENDPOINT_IN;
        bool &seen = isIn ? in : out;
        if (seen) continue;
        seen = true;
        (isIn ? found.in : found.out) = {endpoint.address, endpoint.attributes,
                                         uint16_t(endpoint.maxPacket & 0x7FF)};
    }
    return in && out;
}

// Listed in the order OpenSilverLink counts in, so the first entry is its number 1.
std::vector<std::string> FindSilverLinks(UsbSystem &system) {
    std::vector<std::string> found;
    for (const std::string &path : system.Find(SilverLinkVendor, SilverLinkProduct))
        found.push_back("SilverLink (USB " + path + ")");
    return found;
}

std::vector<std::string> FindSilverLinks() {
    return FindSilverLinks(Libusb());
}

Opening<ByteTransport> OpenSilverLink(UsbSystem &system, int which) {
    std::vector<std::string> paths = system.Find(SilverLinkVendor, SilverLinkProduct);
    // Zero is refused here, before paths[which - 1] is read. Asking for 2 with one cable present
    // gives "only 1 SilverLink is plugged in".
    if (which < 1 || size_t(which) > paths.size())
        return Opening<ByteTransport>::Refused(
            {paths.empty() ? "no SilverLink is plugged in"
                           : "only " + std::to_string(paths.size()) + " SilverLink" +
                                 (paths.size() == 1 ? " is" : "s are") + " plugged in",
             PlugIn});
    int result = 0;
    std::unique_ptr<UsbDevice> device = system.Open(paths[which - 1], result);
    std::vector<UsbEndpoint> endpoints;
    // The first step to fail leaves its code in result and skips the rest. The configuration comes
    // first because it cannot be changed while an interface is claimed.
    if (device && ((result = device->SetConfiguration(Configuration)) != 0 ||
                   (result = device->ClaimInterface(Interface)) != 0 ||
                   (result = device->Endpoints(Interface, endpoints)) != 0))
        device.reset();
    if (!device) return Opening<ByteTransport>::Refused(Explain(result));
    SilverLink::Endpoints bulk{};
    if (!FindBulkEndpoints(endpoints, bulk))
        return Opening<ByteTransport>::Refused(
            {"not a SilverLink: its interface lacks a bulk endpoint each way", ""});
    auto link = std::make_unique<SilverLink>(std::move(device), bulk, paths[which - 1]);
    // Reset gives no error code, so its failure is worded as a missing device; link closes it on
    // return.
    if (!link->Reset()) return Opening<ByteTransport>::Refused(Explain(LIBUSB_ERROR_NO_DEVICE));
    return {std::move(link), {}, ""};
}

Opening<ByteTransport> OpenSilverLink(int which) {
    return OpenSilverLink(Libusb(), which);
}

} // namespace cables
