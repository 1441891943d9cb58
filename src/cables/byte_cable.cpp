#include "cables/byte_cable.h"

#include "pc/wire_trace.h"

#include <chrono>
#include <vector>

namespace cables {

namespace {

Lost Gone;

} // namespace

void NoteLost(const std::string &cable, int error) {
    Gone = {cable, Explain(error, {"", "plug it in again"})};
    if (pc::WireTrace *trace = pc::Trace())
        trace->Event("lost cable=" + pc::WireTrace::Quoted(cable) +
                     " cause=" + pc::WireTrace::Quoted(Gone.problem.cause));
}

const Lost &LostCable() {
    return Gone;
}

ByteCablePort::ByteCablePort(pc::Clock &clock, std::unique_ptr<ByteTransport> transport,
                             bool keepPace)
    : CalcEnd(clock), clock_(clock), transport_(std::move(transport)), keepPace_(keepPace),
      lastAccess_(clock.Micros()) {}

ByteCablePort::~ByteCablePort() {
    if (held_) Flush();
}

// What the cable brought while the program left the port alone that long is what was left of
// an exchange it gave up.
void ByteCablePort::WriteData(uint8_t value) {
    if (clock_.Micros() - lastAccess_ > ti86::Calculator::GiveUpMicros) Dropped();
    lastAccess_ = clock_.Micros();
    quietReads_ = 0;
    CalcEnd::WriteData(value);
}

uint8_t ByteCablePort::ReadStatus() {
    lastAccess_ = clock_.Micros();
    ++quietReads_;
    return CalcEnd::ReadStatus();
}

void ByteCablePort::Idle() {
    if (held_) Flush();
}

void ByteCablePort::Flush() {
    transport_->Flush();
    held_ = 0;
}

// The program reads the lines again and again without writing only while it waits for the
// calculator: then what it sent goes out, and what the cable brought is taken in.
bool ByteCablePort::Attend() {
    if (held_ && (Listening() || clock_.Micros() - heldSince_ >= HoldMicros)) Flush();
    if (transport_->Unsent() > MostAhead) {
        Flush();
        WaitOnCable(HoldMicros);
        return false;
    }
    if (Listening() && !HasQueued()) Take();
    return true;
}

void ByteCablePort::Take() {
    uint8_t bytes[256];
    if (size_t got = transport_->Read(bytes, sizeof bytes))
        Queue(std::vector<uint8_t>(bytes, bytes + got));
}

// The program waits for the calculator: what it sent goes out, and the port waits on the cable
// for what comes back.
bool ByteCablePort::AwaitChange(uint64_t until) {
    if (held_) Flush();
    uint64_t now = clock_.Micros();
    if (HasQueued() || until <= now) return CalcEnd::AwaitChange(until);
    WaitOnCable(until - now);
    return true;
}

// A clock that did not move while the cable was waited for (a virtual one) is moved on by as
// much.
void ByteCablePort::WaitOnCable(uint64_t micros) {
    using namespace std::chrono;
    uint64_t before = clock_.Micros();
    auto start = steady_clock::now();
    transport_->Wait(micros);
    if (!keepPace_) return;
    uint64_t waited = uint64_t(duration_cast<microseconds>(steady_clock::now() - start).count());
    uint64_t moved = clock_.Micros() - before;
    if (moved < waited) clock_.Wait(waited - moved);
}

void ByteCablePort::Received(uint8_t byte) {
    if (!held_) heldSince_ = clock_.Micros();
    transport_->Write(&byte, 1);
    if (++held_ >= PacketBytes) Flush();
}

// Bytes the program gave up on are no part of its next conversation.
void ByteCablePort::Dropped() {
    uint8_t bytes[256];
    while (transport_->Read(bytes, sizeof bytes)) {
    }
}

} // namespace cables
