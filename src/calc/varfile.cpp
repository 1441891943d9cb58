/*
 * Converts calculator variables to and from the bytes of a TI-86 variable file, and picks a file
 * name for each. EncodeFile writes one variable per file: a fixed header, the length of the entry
 * block, the entry and a checksum. DecodeFile walks the block and accepts several entries,
 * stopping at the first that does not fit.
 */
#include "calc/varfile.h"

#include <cstring>

namespace calc {

namespace {

constexpr char Signature[] = "**TI86**\x1A\x0A";
constexpr size_t SignatureBytes = 11; // with its trailing 0
constexpr size_t HeaderBytes = 53;    // signature, then a 42-byte comment
constexpr char Comment[] = "Kept by the Tarvik virtual TI-86";
constexpr size_t NameField = 8;

// Low byte first: 0x1234 is stored as 34 12. Bits above the sixteenth are lost.
void PutWord(std::vector<uint8_t> &bytes, size_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

size_t Word(const std::vector<uint8_t> &bytes, size_t at) { return bytes[at] | bytes[at + 1] << 8; }

} // namespace

std::string Extension(uint8_t type) {
    switch (type) {
    case 0x00: return ".86n";
    case 0x01: return ".86c";
    case 0x02: case 0x03: return ".86v";
    case 0x04: case 0x05: return ".86l";
    case 0x06: case 0x07: return ".86m";
    case 0x08: case 0x09: return ".86k";
    case 0x0A: case 0x2A: case 0x4A: return ".86e";
    case 0x0C: return ".86s";
    case 0x0D: case 0x0E: case 0x0F: case 0x10: return ".86d";
    case 0x11: return ".86i";
    case 0x12: return ".86p";
    case 0x17: case 0x18: case 0x19: case 0x1A: case 0x1B: return ".86w";
    case 0x1D: return ".86b";
    default: return ".86q";
    }
}

std::string FileName(const Variable &variable) {
    std::string name = variable.name;
    // Neither character can stand in a file name.
    for (char &c : name)
        if (c == '/' || c == '\0')
            c = '_';
    return name + Extension(variable.type);
}

std::vector<uint8_t> EncodeFile(const Variable &variable) {
    std::vector<uint8_t> bytes(HeaderBytes, 0);
    std::memcpy(bytes.data(), Signature, SignatureBytes);
    std::memcpy(bytes.data() + SignatureBytes, Comment, sizeof Comment - 1);

    size_t size = variable.data.size();
    std::vector<uint8_t> entry;
    // Counts what follows the first size: type, name length, 8 name bytes and the second size, so
    // 1 + 1 + 8 + 2 = 12.
    PutWord(entry, 4 + NameField);
    PutWord(entry, size);
    entry.push_back(variable.type);
    entry.push_back(uint8_t(variable.name.size()));
    std::string name = variable.name;
    // The padding is not part of the name: "AB" is stored with length 2 and six spaces.
    name.resize(NameField, ' ');
    entry.insert(entry.end(), name.begin(), name.end());
    PutWord(entry, size);
    entry.insert(entry.end(), variable.data.begin(), variable.data.end());

    PutWord(bytes, entry.size());
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    // Covers the entry alone, without the header or block length, and wraps at 16 bits.
    uint16_t sum = 0;
    for (uint8_t byte : entry)
        sum = uint16_t(sum + byte);
    PutWord(bytes, sum);
    return bytes;
}

std::vector<Variable> DecodeFile(const std::vector<uint8_t> &bytes) {
    std::vector<Variable> variables;
    if (bytes.size() < HeaderBytes + 2 || std::memcmp(bytes.data(), Signature, 8) != 0)
        return variables;
    size_t end = HeaderBytes + 2 + Word(bytes, HeaderBytes);
    // A file cut short still yields the entries that are whole.
    if (end > bytes.size())
        end = bytes.size();
    // An entry: header length H, size D, type, name length N, name, D again, the data at H + 4.
    for (size_t at = HeaderBytes + 2; at + 6 <= end;) {
        size_t headerLength = Word(bytes, at), size = Word(bytes, at + 2);
        size_t nameLength = bytes[at + 5], data = at + headerLength + 4;
        // A header holds at least type, name length, name and second size, hence nameLength + 4.
        // With data + size inside the block, this also keeps the name within bounds.
        if (nameLength < 1 || nameLength > NameField || headerLength < nameLength + 4 ||
            data + size > end)
            break;
        Variable variable{.type = bytes[at + 4],
                          .name = std::string(bytes.begin() + long(at + 6),
                                              bytes.begin() + long(at + 6 + nameLength)),
                          .data = std::vector<uint8_t>(bytes.begin() + long(data),
                                                       bytes.begin() + long(data + size))};
        variables.push_back(std::move(variable));
        at = data + size;
    }
    return variables;
}

} // namespace calc
