/*
 * Writes and reads TI-86 variable files: a 53-byte header, a length word, the section of entries
 * and a checksum word. EncodeFile builds the section first, since both length and sum are taken
 * from it, while FileBytes and SectionBytes foretell sizes without building anything. DecodeFile
 * walks the entries by the lengths they give and returns those read before the first that does not
 * fit.
 */
#include "formats/varfile.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace formats {

namespace {

constexpr char Signature[] = "**TI86**\x1A\x0A";
constexpr size_t SignatureBytes = 11; // with its trailing 0
constexpr size_t HeaderBytes = 53;    // signature, then a 42-byte comment
constexpr size_t CommentBytes = 42;
constexpr size_t NameField = 8;
// An entry's header length, size, type, name length and name, then its size again.
constexpr size_t EntryBytes = 2 + 2 + 1 + 1 + NameField + 2;

// Low byte first, and only the low 16 bits: 0x12345 is stored as 45 23.
void PutWord(std::vector<uint8_t> &bytes, size_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// Checks no bounds; at + 1 must lie inside bytes.
size_t Word(const std::vector<uint8_t> &bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8;
}

// Padding widens a short name to 8 but does not cut a longer one.
size_t NameBytes(const Variable &variable, Names names) {
    return names == Names::Padded ? std::max(NameField, variable.name.size())
                                  : variable.name.size();
}

} // namespace

// The type indexes the letters, so 0C gives ".86s". Beyond 1D, 2A and 4A get 'e' and the rest 'q'.
std::string Extension(uint8_t type) {
    constexpr std::string_view Letters = "ncvvllmmkkeqsddddipqqqqwwwwwqb"; // types 00 to 1D
    char letter = type < Letters.size() ? Letters[type] : type == 0x2A || type == 0x4A ? 'e' : 'q';
    return std::string(".86") + letter;
}

// For one variable with an 8-byte name field: 10 data bytes make 53 + 2 + 16 + 10 + 2 = 83.
size_t FileBytes(size_t dataBytes) {
    return HeaderBytes + 2 + EntryBytes + dataBytes + 2;
}

size_t SectionBytes(const std::vector<Variable> &variables, Names names) {
    size_t bytes = 0;
    for (const Variable &variable : variables)
        bytes += EntryBytes - NameField + NameBytes(variable, names) + variable.data.size();
    return bytes;
}

std::vector<uint8_t> EncodeFile(const std::vector<Variable> &variables, std::string_view comment,
                                Names names) {
    // Zero-filled, so a comment shorter than 42 bytes is padded with 00; a longer one is cut.
    std::vector<uint8_t> bytes(HeaderBytes, 0);
    std::memcpy(bytes.data(), Signature, SignatureBytes);
    std::memcpy(bytes.data() + SignatureBytes, comment.data(),
                std::min(comment.size(), CommentBytes));

    std::vector<uint8_t> entries;
    for (const Variable &variable : variables) {
        size_t size = variable.data.size(), field = NameBytes(variable, names);
        // Counts the size, type and name length, 4 bytes, plus the name field, but neither itself
        // nor the second size. Hence data starts at H + 4: 16 bytes in for a padded name.
        PutWord(entries, 4 + field);
        PutWord(entries, size);
        entries.push_back(variable.type);
        // The true length, not the padded one, so DecodeFile drops the spaces.
        entries.push_back(uint8_t(variable.name.size()));
        std::string name = variable.name;
        name.resize(field, ' ');
        entries.insert(entries.end(), name.begin(), name.end());
        PutWord(entries, size);
        entries.insert(entries.end(), variable.data.begin(), variable.data.end());
    }

    PutWord(bytes, entries.size());
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    // Sums the entries only, modulo 65536; header and length word stay out.
    uint16_t sum = 0;
    for (uint8_t byte : entries)
        sum = uint16_t(sum + byte);
    PutWord(bytes, sum);
    return bytes;
}

std::vector<Variable> DecodeFile(const std::vector<uint8_t> &bytes) {
    std::vector<Variable> variables;
    // Compares just the 8 characters "**TI86**", and makes sure that the length word can be read.
    if (bytes.size() < HeaderBytes + 2 || std::memcmp(bytes.data(), Signature, 8) != 0)
        return variables;
    size_t end = HeaderBytes + 2 + Word(bytes, HeaderBytes);
    // The length word keeps only the low 16 bits: a variable of nearly 64 KiB with its header
    // makes a longer section, which a file with room for it holds.
    while (end + 0x10000 + 2 <= bytes.size())
        end += 0x10000;
    if (end > bytes.size()) end = bytes.size();
    // An entry: header length H, size D, type, name length N, name, D again, the data at H + 4.
    for (size_t at = HeaderBytes + 2; at + 6 <= end;) {
        size_t headerLength = Word(bytes, at), size = Word(bytes, at + 2);
        size_t nameLength = bytes[at + 5], data = at + headerLength + 4;
        // With these limits the name and data lie before end, and each step moves forward by at
        // least 9 bytes.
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

} // namespace formats
