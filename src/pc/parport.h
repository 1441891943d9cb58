#pragma once
#include <cstdint>
#include <string>

namespace pc {

// What sits behind one printer port's three registers. Backends: the Linux ppdev device and
// the virtual TI-86.
class ParallelPort {
  public:
    virtual ~ParallelPort() = default;
    virtual void WriteData(uint8_t value) = 0;
    virtual uint8_t ReadStatus() = 0;
    virtual void WriteControl(uint8_t value) = 0;
};

} // namespace pc
