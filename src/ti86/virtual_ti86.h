#pragma once
#include "pc/clock.h"
#include "pc/parport.h"
#include "ti86/conversation.h"
#include "ti86/link.h"
#include "ti86/memory.h"
#include "ti86/packets.h"
#include "ti86/variable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ti86 {

// A TI-86 on the other end of the cable. It answers the silent link protocol as the real
// calculator does and keeps its memory in a folder of ordinary variable files. It has no thread:
// each status read (and each data write) lets it take its next step.
class VirtualTi86 : public pc::ParallelPort {
  public:
    // About what a 6 MHz TI-86 spends on a bit: with the PC's part, some 2 KB/s.
    static constexpr uint32_t RealBitMicros = 60;
    // A bit, or the PC's next packet within a conversation, not coming for this long makes the
    // calculator release both lines and wait for a new packet.
    static constexpr uint64_t GiveUpMicros = 2'000'000;

    // Ways to make it misbehave. Counts run from SetFaults; indexes count from 0.
    struct Faults {
        // Never answers.
        bool absent = false;
        // Goes silent once this many bytes have moved either way.
        std::optional<size_t> stopAfterBytes = std::nullopt;
        // This packet it sends carries wrongId in place of its command id.
        std::optional<size_t> wrongIdPacket = std::nullopt;
        uint8_t wrongId = 0x5A;
        // This byte it sends (header, data or checksum) goes out inverted.
        std::optional<size_t> corruptByte = std::nullopt;
        // Reports and enforces this much free memory.
        std::optional<uint32_t> freeMemory = std::nullopt;
        // When not 0, each bit takes this long.
        uint32_t slowBitMicros = 0;
    };

    // Loads the memory kept in folder, seeding the folder with sample variables when it is new.
    VirtualTi86(pc::Clock &clock, std::string folder);
    // Misbehaving from the start.
    VirtualTi86(pc::Clock &clock, std::string folder, const Faults &faults);

    // The line levels are in status bits 5 (line A) and 4 (line B); the other bits read 0.
    void WriteData(uint8_t value) override;
    uint8_t ReadStatus() override; // also lets the calculator take its next step
    void WriteControl(uint8_t value) override;

    // Time the calculator takes for one bit; 0 (the default) in tests.
    void SetBitMicros(uint32_t micros);
    // Also ends any exchange in progress, so the next packet starts afresh.
    void SetFaults(const Faults &faults);

    const std::vector<Variable> &Variables() const;
    const Variable *Find(std::string_view name) const;
    uint32_t FreeMemory() const;
    void Put(Variable variable);        // replaces one of the same name; kept in the folder
    void Remove(std::string_view name); // and its file
    // 64 rows of 16 bytes, most significant bit leftmost. Changes made here are what the next
    // screen dump sends; the folder keeps the image it was seeded with.
    std::array<uint8_t, LcdBytes> &Lcd();
    // How often a PC that went quiet made it give up: never, while the PC keeps in step.
    size_t TimesGivenUp() const { return timesGivenUp_; }
    // Since SetFaults: the bytes moved either way, and the bytes and packets it has sent.
    size_t BytesMoved() const { return bytesMoved_; }
    size_t BytesSent() const { return bytesQueued_; }
    size_t PacketsSent() const { return packetsQueued_; }

  private:
    void Step();
    bool Engaged() const;
    bool Silent() const;
    void GiveUp();
    void Transmit(const std::vector<Packet> &packets);
    void ApplyBitTime();

    Memory memory_;
    Link link_;
    PacketReader reader_;
    Conversation conversation_;
    Faults faults_;
    uint32_t bitMicros_ = 0;
    size_t bytesMoved_ = 0, bytesQueued_ = 0, packetsQueued_ = 0;
    size_t timesGivenUp_ = 0;
};

// TARVIK_CALC_DIR, or tarvik/ti86 under the user's data directory.
std::string DefaultFolder();

} // namespace ti86
