#include "ti86/backup.h"

#include <algorithm>
#include <string>

namespace ti86 {

// This calculator's own backup layout:
//  - section 1, system data: "TARVIK86", the layout's version (1), the number of variables (word);
//  - user memory, sections 2 and 3 (section 3 takes what passes the 65535 bytes a section holds):
//    each variable's data, its length word first, in the order of the table;
//  - section 4, the variable table: for each variable, by name, its type, the 3-byte offset of its
//    length word in user memory, a flags byte (0), the name's length and the name, as the
//    calculator's own table entries are laid out.
// Words and offsets go low byte first. The same variables always give the same bytes.

namespace {

constexpr char Marker[] = "TARVIK86";
constexpr uint8_t Version = 1;
constexpr size_t MaxSection = 0xFFFF;
constexpr size_t MaxName = 8;

size_t Word(const std::vector<uint8_t> &bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8;
}

void PutWord(std::vector<uint8_t> &bytes, size_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

std::vector<uint8_t> SystemData(size_t count) {
    std::vector<uint8_t> bytes(Marker, Marker + sizeof Marker - 1);
    bytes.push_back(Version);
    PutWord(bytes, count);
    return bytes;
}

// One table entry at at, the variable's data taken from user memory; none when it is not one
// this layout makes, its data not right behind the one before (at offset).
std::optional<Variable> Entry(const std::vector<uint8_t> &table, size_t &at,
                              const std::vector<uint8_t> &user, size_t &offset) {
    if (at + 6 > table.size()) return std::nullopt;
    size_t start = table[at + 1] | table[at + 2] << 8 | table[at + 3] << 16;
    size_t nameLength = table[at + 5];
    if (start != offset || table[at + 4] != 0 || nameLength < 1 || nameLength > MaxName ||
        at + 6 + nameLength > table.size() || offset + 2 > user.size())
        return std::nullopt;
    size_t size = Word(user, offset);
    if (offset + 2 + size > user.size()) return std::nullopt;
    Variable variable{.type = table[at],
                      .name = std::string(table.begin() + long(at + 6),
                                          table.begin() + long(at + 6 + nameLength)),
                      .data = std::vector<uint8_t>(user.begin() + long(offset + 2),
                                                   user.begin() + long(offset + 2 + size))};
    at += 6 + nameLength;
    offset += 2 + size;
    return variable;
}

} // namespace

std::vector<uint8_t> Backup::Header() const {
    std::vector<uint8_t> header;
    PutWord(header, sections[0].size());
    header.push_back(BackupType);
    for (size_t i = 1; i < sections.size(); i++)
        PutWord(header, sections[i].size());
    return header;
}

std::vector<std::vector<uint8_t>> Backup::Sent() const {
    std::vector<std::vector<uint8_t>> sent;
    for (size_t i = 0; i < sections.size(); i++)
        if (i != 2 || !sections[i].empty()) sent.push_back(sections[i]);
    return sent;
}

std::vector<uint8_t> Backup::Bytes() const {
    std::vector<uint8_t> bytes = Header();
    for (const std::vector<uint8_t> &section : sections)
        bytes.insert(bytes.end(), section.begin(), section.end());
    return bytes;
}

std::optional<std::array<uint16_t, 4>> BackupLengths(const std::vector<uint8_t> &header) {
    if (header.size() != BackupHeaderBytes || header[2] != BackupType) return std::nullopt;
    return std::array<uint16_t, 4>{uint16_t(Word(header, 0)), uint16_t(Word(header, 3)),
                                   uint16_t(Word(header, 5)), uint16_t(Word(header, 7))};
}

std::optional<Backup> BackupFromBytes(const std::vector<uint8_t> &bytes) {
    if (bytes.size() < BackupHeaderBytes) return std::nullopt;
    std::optional<std::array<uint16_t, 4>> lengths =
        BackupLengths({bytes.begin(), bytes.begin() + BackupHeaderBytes});
    if (!lengths) return std::nullopt;
    Backup backup;
    size_t at = BackupHeaderBytes;
    for (size_t i = 0; i < lengths->size(); i++) {
        if (at + (*lengths)[i] > bytes.size()) return std::nullopt;
        backup.sections[i].assign(bytes.begin() + long(at),
                                  bytes.begin() + long(at + (*lengths)[i]));
        at += (*lengths)[i];
    }
    if (at != bytes.size()) return std::nullopt;
    return backup;
}

std::optional<Backup> BackupOf(std::vector<Variable> variables) {
    std::sort(variables.begin(), variables.end(),
              [](const Variable &a, const Variable &b) { return a.name < b.name; });
    std::vector<uint8_t> user, table;
    for (const Variable &variable : variables) {
        if (variable.data.size() > MaxSection) return std::nullopt;
        size_t offset = user.size();
        table.insert(table.end(), {variable.type, uint8_t(offset), uint8_t(offset >> 8),
                                   uint8_t(offset >> 16), 0, uint8_t(variable.name.size())});
        table.insert(table.end(), variable.name.begin(), variable.name.end());
        PutWord(user, variable.data.size());
        user.insert(user.end(), variable.data.begin(), variable.data.end());
    }
    size_t low = std::min(user.size(), MaxSection);
    if (user.size() - low > MaxSection || table.size() > MaxSection) return std::nullopt;
    Backup backup;
    backup.sections = {SystemData(variables.size()),
                       std::vector<uint8_t>(user.begin(), user.begin() + long(low)),
                       std::vector<uint8_t>(user.begin() + long(low), user.end()), table};
    return backup;
}

std::optional<std::vector<Variable>> VariablesOf(const Backup &backup) {
    const std::vector<uint8_t> &system = backup.sections[0];
    if (system.size() != sizeof Marker - 1 + 3 ||
        !std::equal(Marker, Marker + sizeof Marker - 1, system.begin()) ||
        system[sizeof Marker - 1] != Version)
        return std::nullopt;
    std::vector<uint8_t> user = backup.sections[1];
    user.insert(user.end(), backup.sections[2].begin(), backup.sections[2].end());
    std::vector<Variable> variables;
    size_t at = 0, offset = 0;
    while (at < backup.sections[3].size()) {
        std::optional<Variable> variable = Entry(backup.sections[3], at, user, offset);
        if (!variable || (!variables.empty() && !(variables.back().name < variable->name)))
            return std::nullopt;
        variables.push_back(std::move(*variable));
    }
    // Exactly what its own layout makes of them, or the next backup would not give these bytes.
    if (variables.size() != Word(system, sizeof Marker - 1 + 1) || offset != user.size() ||
        (backup.sections[1].size() < MaxSection && !backup.sections[2].empty()))
        return std::nullopt;
    return variables;
}

} // namespace ti86
