#pragma once
// Files a test puts down and reads back, and the sample variables in them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct Entry {
    uint8_t type;
    std::string name;
    std::vector<uint8_t> data;
};

// The tests' sample variables; the first three list in this order: by type, then name.
inline const Entry X{0x00, "X", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
inline const Entry L1{0x04, "L1", {0x10, 0x20, 0x30, 0x40}};
inline const Entry Abc{0x12, "ABC", {0x01, 0x00, 0x41}};
inline const Entry Str{0x0C, "STR", {0x02, 0x00, 'O', 'K'}};

// A variable file (one entry) or group file in the TI-86 layout, with its checksum; padded
// writes every name field 8 bytes wide, filled with spaces.
std::vector<uint8_t> VarFile(const std::vector<Entry> &entries, bool padded = false);

// A backup's sections: system data, user memory, user memory beyond 64 KB, variable table.
using Sections = std::vector<std::vector<uint8_t>>;
// The 9 bytes that announce a backup: the four section lengths and its type.
std::vector<uint8_t> BackupHead(const Sections &sections);
// The backup file as other TI-86 software lays it out, built here from its description.
std::vector<uint8_t> BackupFile(const Sections &sections);

void WriteBytes(const std::filesystem::path &file, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> ReadBytes(const std::filesystem::path &file); // empty when missing

// The process works in dir while this lives; the PC's DOS takes its current directory from
// there when the machine is made.
class WorkIn {
  public:
    explicit WorkIn(const std::filesystem::path &dir);
    ~WorkIn();
    WorkIn(const WorkIn &) = delete;
    WorkIn &operator=(const WorkIn &) = delete;

  private:
    std::filesystem::path saved_;
};

} // namespace testsupport
