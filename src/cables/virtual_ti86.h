#pragma once
#include "cables/calc_end.h"
#include "pc/clock.h"
#include "ti86/calculator.h"
#include "ti86/variable.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cables {

using ti86::Calculator;
using ti86::LcdBytes;
using ti86::Variable;

// A TI-86 on the other end of the cable: the calculator behind its end of the wire, which it
// drives at its own bit time.
class VirtualTi86 : public cables::CalcEnd {
  public:
    using Faults = ti86::Faults;
    static constexpr uint32_t RealBitMicros = Calculator::RealBitMicros;

    // Loads the memory kept in folder, seeding the folder with sample variables when it is new.
    VirtualTi86(pc::Clock &clock, std::string folder);
    // Misbehaving from the start.
    VirtualTi86(pc::Clock &clock, std::string folder, const Faults &faults);

    // Time the calculator takes for one bit; 0 (the default) in tests.
    void SetBitMicros(uint32_t micros);
    // Also ends any exchange in progress, so the next packet starts afresh.
    void SetFaults(const Faults &faults);

    const std::vector<Variable> &Variables() const { return calc_.memory().Variables(); }
    const Variable *Find(std::string_view name) const { return calc_.memory().Find(name); }
    uint32_t FreeMemory() const { return calc_.memory().Free(); }
    // Replaces one of the same name; kept in the folder.
    void Put(Variable variable) { calc_.memory().Store(std::move(variable)); }
    void Remove(std::string_view name) { calc_.memory().Remove(name); } // and its file
    // 64 rows of 16 bytes, most significant bit leftmost. Changes made here are what the next
    // screen dump sends; the folder keeps the image it was seeded with.
    std::array<uint8_t, LcdBytes> &Lcd() { return calc_.memory().Lcd(); }
    // Why its folder does not keep its memory; empty while it does.
    const std::string &MemoryProblem() const { return calc_.memory().Problem(); }
    // The files of its folder it left out, each with why.
    const std::vector<std::string> &Skipped() const { return calc_.memory().Skipped(); }
    // As the calculator's own: its LINK menu's sends, the restore its user refuses, the keys it
    // took and what happened since the last call. Each send begins at once, ending whatever
    // exchange the calculator was in.
    bool SendVariables(const std::vector<std::string> &names);
    void SendBackup();
    void RefuseNextRestore() { calc_.RefuseNextRestore(); }
    const std::vector<uint16_t> &KeysTaken() const { return calc_.KeysTaken(); }
    std::vector<std::string> TakeEvents() { return calc_.TakeEvents(); }

    // Since SetFaults: the bytes moved either way, and the bytes and packets it has sent.
    size_t BytesMoved() const { return calc_.BytesMoved(); }
    size_t BytesSent() const { return calc_.BytesSent(); }
    size_t PacketsSent() const { return calc_.PacketsSent(); }

  private:
    bool Attend() override { return !calc_.Silent(); }
    bool Engaged() const override { return calc_.Engaged(); }
    void Received(uint8_t byte) override;
    void Sent() override;
    void Dropped() override { calc_.Reset(); }
    void Start();

    Calculator calc_;
};

} // namespace cables
