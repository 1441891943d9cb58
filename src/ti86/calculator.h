#pragma once
#include "ti86/conversation.h"
#include "ti86/memory.h"
#include "ti86/packets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ti86 {

// Ways to make the calculator misbehave. Counts run from SetFaults; indexes count from 0.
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
    // This byte from the PC arrives inverted, as if the line had damaged it.
    std::optional<size_t> garbleByte = std::nullopt;
    // Reports and enforces this much free memory.
    std::optional<uint32_t> freeMemory = std::nullopt;
    // When not 0, each bit takes this long.
    uint32_t slowBitMicros = 0;
};

// A TI-86 byte by byte, whatever carries its bytes: it gathers the PC's bytes into packets,
// answers them as the real calculator does, and misbehaves as its faults say. Its memory is
// kept in a folder of ordinary variable files.
class Calculator {
  public:
    // About what a 6 MHz TI-86 spends on a bit: with the PC's part, some 2 KB/s.
    static constexpr uint32_t RealBitMicros = 60;
    // A bit, or the next byte of an exchange in progress, not coming for this long makes it
    // give up the exchange, so the next packet starts afresh.
    static constexpr uint64_t GiveUpMicros = 2'000'000;

    // Loads the memory kept in folder, seeding the folder with sample variables when it is new.
    explicit Calculator(std::string folder);

    // A byte from the PC; the bytes of the calculator's answer, if that byte completed a packet.
    std::vector<uint8_t> Take(uint8_t byte);
    void Sent(); // one of its bytes has reached the PC
    // Absent, or gone silent after its bytes: whoever carries them should let the lines be.
    bool Silent() const;
    // In the middle of a packet or a conversation, and so to give up on a PC gone quiet; not
    // while its own send waits for the receiver's answer to an offer.
    bool Engaged() const;
    void Reset(); // forgets the packet and the conversation in progress

    // Also ends any exchange in progress, so the next packet starts afresh.
    void SetFaults(const Faults &faults);
    // Time it takes for one bit; 0 (the default) in tests.
    void SetBitMicros(uint32_t micros) { bitMicros_ = micros; }
    uint32_t BitMicros() const {
        return faults_.slowBitMicros ? faults_.slowBitMicros : bitMicros_;
    }

    // Since SetFaults: the bytes moved either way, and the bytes and packets it has sent.
    size_t BytesMoved() const { return bytesMoved_; }
    size_t BytesSent() const { return bytesQueued_; }
    size_t PacketsSent() const { return packetsQueued_; }

    // Its own sends, as from its LINK menu: SEND of these variables (false, and nothing starts,
    // when one is not in its memory or none is named), and SEND BCKUP. Whatever it was doing
    // ends; its first bytes wait in Started() for whoever carries them.
    bool SendVariables(const std::vector<std::string> &names);
    void SendBackup();
    // The bytes of the send it last began on its own, once; empty when none waits.
    std::vector<uint8_t> Started();
    // Its user declines the next restore; otherwise the user agrees to each.
    void RefuseNextRestore() { conversation_.RefuseNextRestore(); }
    // The remote keys it has taken, in order.
    const std::vector<uint16_t> &KeysTaken() const { return conversation_.KeysTaken(); }
    // What happened since the last call, as tarvik-ti86 prints it: "key NAME", "received NAME",
    // "restored", "sent NAME", "skipped NAME", "not taken NAME (WHY)".
    std::vector<std::string> TakeEvents() { return conversation_.TakeEvents(); }

    Memory &memory() { return memory_; }
    const Memory &memory() const { return memory_; }

  private:
    std::vector<uint8_t> Transmit(const std::vector<Packet> &packets);
    void Start(const std::vector<Packet> &packets);

    Memory memory_;
    PacketReader reader_;
    Conversation conversation_;
    Faults faults_;
    uint32_t bitMicros_ = 0;
    std::vector<uint8_t> started_;
    size_t bytesMoved_ = 0, bytesTaken_ = 0, bytesQueued_ = 0, packetsQueued_ = 0;
};

} // namespace ti86
