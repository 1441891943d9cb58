#include "apps/commands/command_host.h"

#include "pc/parport.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace apps {

namespace {

constexpr uint64_t ProgressMicros = 100'000;
constexpr const char *EraseLine = "\033[K"; // the rest of the terminal's line

// Counts the bits that cross a port: the PC pulls one line for each, whichever way it goes.
class CountingPort : public pc::ForwardingPort {
  public:
    CountingPort(std::unique_ptr<pc::ParallelPort> inner, uint64_t &bits)
        : ForwardingPort(std::move(inner)), bits_(bits) {}
    void WriteData(uint8_t value) override {
        uint8_t lines = value & pc::line::DataBoth;
        if (lines == pc::line::DataA || lines == pc::line::DataB) ++bits_;
        ForwardingPort::WriteData(value);
    }

  private:
    uint64_t &bits_;
};

} // namespace

void CommandHost::PumpEvents(bool) {}

// The window keeps the reset's pause whatever the cable; a command has no time to lose, and
// nothing to wait for at all where no cable is.
unsigned CommandHost::Pause(unsigned ms) {
    pc::Ports &ports = pc::Pc().ports;
    if (!ports.Port(pc::Pc().ChosenLpt())) return 0;
    int lpt = ports.Resetting();
    pc::ParallelPort *port = lpt ? ports.Port(lpt) : nullptr;
    return port && !port->ControlLinesSettle() ? 0 : ms;
}

void CommandHost::Present() {
    if (following_ && clock_.Micros() - shown_ >= ProgressMicros) Show();
}

void CommandHost::CountBits(pc::Ports &ports) {
    ports.PutInFront([this](std::unique_ptr<pc::ParallelPort> port) {
        return std::make_unique<CountingPort>(std::move(port), bits_);
    });
}

void CommandHost::Follow(const std::string &what, uint64_t total) {
    what_ = what;
    total_ = total;
    following_ = progress_;
    startBits_ = bits_;
    start_ = clock_.Micros();
    if (following_) Show();
}

void CommandHost::Stop() {
    if (!following_) return;
    std::fprintf(stderr, "\r%s", EraseLine);
    following_ = false;
}

// The packets around the data count as they move, so the count may reach the total before the
// last of them.
void CommandHost::Show() {
    shown_ = clock_.Micros();
    uint64_t bytes = (bits_ - startBits_) / 8;
    double seconds = double(shown_ - start_) / 1e6;
    double rate = seconds > 0 ? double(bytes) / seconds : 0;
    std::string of;
    if (total_ > 0) {
        bytes = std::min(bytes, total_);
        of = " of " + std::to_string(total_);
    }
    std::fprintf(stderr, "\r%s %llu%s bytes, %.0f bytes/s%s", what_.c_str(),
                 static_cast<unsigned long long>(bytes), of.c_str(), rate, EraseLine);
}

} // namespace apps
