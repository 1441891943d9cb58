/*
 * Simulates a USB link cable with a calculator behind it, in the time of the given clock. OUT
 * transfers queue bytes for the calculator, and its answers queue for the way back; both share one
 * wire. Nothing runs in the background: an IN transfer works out from the recorded times what has
 * crossed by now, feeds the calculator, and waits if nothing has arrived. FakeUsb finds such
 * cables by path and opens handles on them.
 */
#include "tests/support/fake_silverlink.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace testsupport {

namespace {

std::string Hex(uint8_t byte) {
    // Room for four characters such as "0x81" and the terminator.
    char text[5];
    std::snprintf(text, sizeof text, "0x%02x", byte);
    return text;
}

// An LCD image marks the folder as the calculator's, so it is not seeded with samples.
std::string Unseeded(const std::filesystem::path &folder) {
    if (!std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "lcd.bin", std::ios::binary) << std::string(ti86::LcdBytes, '\0');
    }
    return folder.string();
}

} // namespace

class FakeSilverLink::Device : public cables::UsbDevice {
  public:
    explicit Device(FakeSilverLink &fake) : fake_(fake) {}
    ~Device() override { fake_.calls.push_back("close"); }

    int SetConfiguration(int configuration) override {
        fake_.calls.push_back("config " + std::to_string(configuration));
        return fake_.Fail("config");
    }
    int ClaimInterface(int interface) override {
        fake_.calls.push_back("claim " + std::to_string(interface));
        return fake_.Fail("claim");
    }
    int Endpoints(int, std::vector<cables::UsbEndpoint> &endpoints) override {
        endpoints = fake_.endpoints;
        return fake_.Fail("endpoints");
    }
    int BulkTransfer(uint8_t endpoint, uint8_t *data, int length, int &transferred,
                     unsigned timeoutMillis) override {
        fake_.calls.push_back(std::string(endpoint & 0x80 ? "in " : "out ") + Hex(endpoint) + " " +
                              std::to_string(length));
        transferred = 0;
        // The wait for the frame comes before the failure lookup in In and Out, so a failing
        // transfer takes bus time too.
        fake_.AwaitFrame();
        // In USB, bit 7 of an endpoint address marks the direction: set means towards the PC.
        if (endpoint & 0x80) return fake_.In(data, length, transferred, timeoutMillis);
        return fake_.Out(data, length, transferred);
    }
    int ClearHalt(uint8_t endpoint) override {
        fake_.calls.push_back("clear " + Hex(endpoint));
        return fake_.Fail("clear");
    }

  private:
    FakeSilverLink &fake_;
};

FakeSilverLink::FakeSilverLink(pc::Clock &clock, const std::filesystem::path &folder,
                               uint32_t bitMicros)
    : clock_(clock), byteMicros_(8ull * bitMicros), calc_(Unseeded(folder)) {}

std::unique_ptr<cables::UsbDevice> FakeSilverLink::Handle() {
    return std::make_unique<Device>(*this);
}

void FakeSilverLink::Queue(const std::vector<uint8_t> &bytes) {
    for (uint8_t byte : bytes)
        fromCalc_.push_back({byte, clock_.Micros()});
}

int FakeSilverLink::Fail(const std::string &call) {
    auto failure = failures.find(call);
    return failure == failures.end() ? 0 : failure->second;
}

void FakeSilverLink::AwaitFrame() {
    // Waits up to the next multiple of frameMicros: at 2300 with frames of 1000 that is 700.
    // Exactly on a boundary it waits a whole frame, so two transfers can't share one.
    if (frameMicros) clock_.Wait(frameMicros - clock_.Micros() % frameMicros);
}

int FakeSilverLink::Out(const uint8_t *data, int length, int &transferred) {
    if (int error = Fail("out")) return error;
    for (int i = 0; i < length; i++)
        toCalc_.push_back({data[i], clock_.Micros()});
    received_.insert(received_.end(), data, data + length);
    transferred = length;
    return 0;
}

// Hands over what has crossed, waiting up to the time-out for the first byte.
int FakeSilverLink::In(uint8_t *data, int length, int &transferred, unsigned timeoutMillis) {
    if (int error = Fail("in")) return error;
    uint64_t deadline = clock_.Micros() + timeoutMillis * 1000ull;
    for (Cross(); arrived_.empty() && clock_.Micros() < deadline; Cross()) {
        // With both queues empty NextCrossing gives UINT64_MAX, and the deadline bounds the wait.
        uint64_t next = std::min(NextCrossing(), deadline);
        // The inner min keeps the unsigned difference at 0 if a running clock has already passed
        // next.
        clock_.Wait(next - std::min(next, clock_.Micros()));
    }
    if (arrived_.empty()) return LIBUSB_ERROR_TIMEOUT;
    // What does not fit in the caller's buffer stays in arrived_ for the next read.
    transferred = int(std::min<size_t>(length, arrived_.size()));
    std::copy_n(arrived_.begin(), transferred, data);
    arrived_.erase(arrived_.begin(), arrived_.begin() + transferred);
    return 0;
}

void FakeSilverLink::Cross() {
    while (CrossNext()) {
    }
}

// The wire carries one byte at a time, the PC's first.
std::deque<FakeSilverLink::Timed> &FakeSilverLink::NextToCross() {
    return toCalc_.empty() ? fromCalc_ : toCalc_;
}

uint64_t FakeSilverLink::NextCrossing() {
    std::deque<Timed> &queue = NextToCross();
    if (queue.empty()) return UINT64_MAX;
    // A byte starts when it is ready and the wire is free, whichever is later. With 80 us a byte,
    // two bytes queued at 1000 on an idle wire are across at 1080 and 1160.
    return std::max(wireFree_, queue.front().since) + byteMicros_;
}

// The calculator answers each packet once its last byte is across.
bool FakeSilverLink::CrossNext() {
    uint64_t done = NextCrossing();
    // Also covers empty queues, whose UINT64_MAX lies beyond the clock, so front() below has a
    // byte to give.
    if (done > clock_.Micros()) return false;
    // Must be read before the pop, which may empty toCalc_.
    bool fromPc = !toCalc_.empty();
    std::deque<Timed> &queue = NextToCross();
    uint8_t byte = queue.front().byte;
    queue.pop_front();
    // Set to the computed time, not the clock's, so the timing does not depend on how late a read
    // comes to look.
    wireFree_ = done;
    if (!fromPc) {
        if (calc_.Silent()) return true; // gone silent: what it had queued does not come
        calc_.Sent();
        arrived_.push_back(byte);
        return true;
    }
    for (uint8_t out : calc_.Take(byte))
        fromCalc_.push_back({out, done});
    return true;
}

std::vector<uint8_t> ReadAnswer(cables::ByteTransport &link) {
    std::vector<uint8_t> got;
    uint8_t chunk[64];
    // Ends after 20 empty reads in a row, or 19 once something has come, since the loop's
    // increment follows the reset to 0.
    for (int quiet = 0; quiet < 20; quiet++)
        if (size_t count = link.Read(chunk, sizeof chunk)) {
            got.insert(got.end(), chunk, chunk + count);
            quiet = 0;
        }
    return got;
}

std::vector<std::string> FakeUsb::Find(uint16_t vendor, uint16_t product) {
    std::vector<std::string> paths;
    if (vendor != cables::SilverLinkVendor || product != cables::SilverLinkProduct) return paths;
    for (const auto &device : devices)
        paths.push_back(device.first);
    return paths;
}

std::unique_ptr<cables::UsbDevice> FakeUsb::Open(const std::string &path, int &result) {
    // A set openResult takes precedence over the lookup, so it is returned for unknown paths as
    // well.
    result = openResult;
    auto device = devices.find(path);
    if (!result && device == devices.end()) result = LIBUSB_ERROR_NO_DEVICE;
    if (result) return nullptr;
    return device->second->Handle();
}

std::unique_ptr<cables::ByteTransport> Opened(cables::Opening<cables::ByteTransport> opening,
                                              std::string &error, std::string &fix) {
    error = opening.problem.cause;
    fix = opening.problem.fix;
    return std::move(opening.port);
}

} // namespace testsupport
