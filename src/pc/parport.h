#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace pc {

// The register bits a link cable uses. A data bit at 0 pulls its line low; a status bit reads 1
// while its line is released.
namespace line {
constexpr uint8_t DataA = 0x01, DataB = 0x02, DataBoth = DataA | DataB;
constexpr uint8_t StatusA = 0x20, StatusB = 0x10, StatusBoth = StatusA | StatusB;
constexpr uint8_t ControlInit = 0x04; // at 0 it resets what stands behind the port
} // namespace line

// What sits behind one printer port's three registers. Backends: the Linux ppdev device and
// the virtual TI-86 and the cables.
class ParallelPort {
  public:
    virtual ~ParallelPort() = default;
    virtual void WriteData(uint8_t value) = 0;
    virtual uint8_t ReadStatus() = 0;
    virtual void WriteControl(uint8_t value) = 0;
    // The program is between conversations, waiting for the user: a backend that holds bytes
    // back sends them now.
    virtual void Idle() {}
    // Whether its lines need the pause the program makes after it sets the control register
    // (resetting the port): real lines do; a cable that carries bytes and the virtual TI-86
    // do nothing with them.
    virtual bool ControlLinesSettle() const { return false; }
    // The PC reads the status again and again, waiting for it to change, and nothing else it
    // looks at changes before until (a time on the machine's clock). A port that knows when its
    // lines can next change holds the PC until then, or until until, and returns true. Real
    // lines can change at any moment: false, and the PC polls them, backing off as the wait
    // grows.
    virtual bool AwaitChange(uint64_t until) {
        (void)until;
        return false;
    }
};

// A port in front of another, which does whatever the front does not change.
class ForwardingPort : public ParallelPort {
  public:
    explicit ForwardingPort(std::unique_ptr<ParallelPort> inner) : inner_(std::move(inner)) {}
    void WriteData(uint8_t value) override { inner_->WriteData(value); }
    uint8_t ReadStatus() override { return inner_->ReadStatus(); }
    void WriteControl(uint8_t value) override { inner_->WriteControl(value); }
    void Idle() override { inner_->Idle(); }
    bool ControlLinesSettle() const override { return inner_->ControlLinesSettle(); }
    bool AwaitChange(uint64_t until) override { return inner_->AwaitChange(until); }

  private:
    std::unique_ptr<ParallelPort> inner_;
};

} // namespace pc
