#pragma once
// A printer port with a byte cable behind it (GrayLink, SilverLink): the calculator's end of
// the wire takes the program's bits, and whole bytes travel over the cable.
#include "cables/byte_transport.h"
#include "cables/calc_end.h"
#include "pc/clock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cables {

class ByteCablePort : public cables::CalcEnd {
  public:
    // A packet's worth of bytes goes out at once; none waits longer than HoldMicros.
    static constexpr size_t PacketBytes = 32;
    static constexpr uint64_t HoldMicros = 2000;
    // The program runs no further ahead of the calculator than this: while the cable has more
    // on its way, the port holds the program's next bit, as a blocking write would hold it. So
    // the program's wait for an answer begins about when its last byte has reached the
    // calculator, and its time-outs mean what they say, however long its packet.
    static constexpr size_t MostAhead = 2 * PacketBytes;

    // While the program waits for a byte that is not there, the port waits on the cable, so the
    // program does not spin. With keepPace a clock that does not follow real time (the headless
    // host's) is moved on by the time waited, so the program's time-outs mean what they say to
    // the far side.
    ByteCablePort(pc::Clock &clock, std::unique_ptr<ByteTransport> transport, bool keepPace);
    // Sends what is still held: a program that ends right after its last acknowledgement must
    // not leave the calculator waiting for it.
    ~ByteCablePort() override;

    void WriteData(uint8_t value) override;
    uint8_t ReadStatus() override;
    // The last acknowledgement of a conversation goes out though the program reads no more.
    void Idle() override;
    bool AwaitChange(uint64_t until) override;

    std::string Describe() const { return transport_->Describe(); }

  private:
    bool Listening() const { return quietReads_ >= 2; }
    void Flush();
    void Take();
    void WaitOnCable(uint64_t micros);
    bool Attend() override;
    void Received(uint8_t byte) override;
    void Dropped() override;

    pc::Clock &clock_;
    std::unique_ptr<ByteTransport> transport_;
    bool keepPace_;
    unsigned quietReads_ = 0; // status reads since the program last wrote the data register
    size_t held_ = 0;         // bytes written to the cable and not yet flushed
    uint64_t heldSince_ = 0;
    uint64_t lastAccess_; // when the program last read or wrote the port
};

} // namespace cables
