#pragma once
// A whole-memory backup as the link carries it: a 9-byte header, then its sections. This
// calculator backs up its own memory in a layout of its own (see backup.cpp); a real TI-86's
// layout is not one it can fake, so a backup it did not make is kept whole, not read.
#include "ti86/variable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ti86 {

constexpr uint8_t BackupType = 0x1D;
constexpr size_t BackupHeaderBytes = 9;

struct Backup {
    // System data, user memory up to 64 KB, user memory beyond that (most often none), and
    // the variable table.
    std::array<std::vector<uint8_t>, 4> sections;

    // Section 1's length, the type, then the lengths of sections 2, 3 and 4, each word low byte
    // first.
    std::vector<uint8_t> Header() const;
    // The sections that go over the link, in order: section 3 only when it holds anything.
    std::vector<std::vector<uint8_t>> Sent() const;
    // The header, then each section.
    std::vector<uint8_t> Bytes() const;
};

// The section lengths a backup header gives; none when it is no backup header.
std::optional<std::array<uint16_t, 4>> BackupLengths(const std::vector<uint8_t> &header);
// A backup whose Bytes() these are; none when they are not one.
std::optional<Backup> BackupFromBytes(const std::vector<uint8_t> &bytes);

// A backup of these variables in this calculator's own layout; none when they hold more than a
// backup's sections can carry.
std::optional<Backup> BackupOf(std::vector<Variable> variables);
// The variables of a backup in this calculator's own layout; none for any other backup.
std::optional<std::vector<Variable>> VariablesOf(const Backup &backup);

} // namespace ti86
