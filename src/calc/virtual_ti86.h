#pragma once
#include "pc/clock.h"
#include "pc/parport.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace calc {

struct Variable {
    uint8_t type = 0;
    std::string name; // 1..8 characters
    std::vector<uint8_t> data;
};

// A TI-86 on the other end of the cable. It answers the silent link protocol as the real
// calculator does and keeps its memory in a folder of ordinary variable files.
class VirtualTi86 : public pc::ParallelPort {
  public:
    // Loads the memory kept in folder, seeding the folder with sample variables when it is new.
    VirtualTi86(pc::Clock &clock, std::string folder);

    void WriteData(uint8_t value) override;
    uint8_t ReadStatus() override; // also lets the calculator take its next step
    void WriteControl(uint8_t value) override;

    // Time the calculator takes for one bit; 0 in tests.
    void SetBitMicros(uint32_t micros);

    const std::vector<Variable> &Variables() const;
    uint32_t FreeMemory() const;
    std::array<uint8_t, 1024> &Lcd(); // 64 rows of 16 bytes, most significant bit leftmost
};

// TARVIK_CALC_DIR, or tarvik/ti86 under the user's data directory.
std::string DefaultFolder();

} // namespace calc
