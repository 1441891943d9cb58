#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// DOS file attributes as the directory search reports them.
namespace attr {
constexpr uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04, Directory = 0x10, Archive = 0x20;
}

// One hit of a directory search.
struct FindData {
    std::string name; // kept whole, however long
    uint32_t size = 0;
    uint8_t attrib = 0;
};

// The DOS file services over the Linux file system: drive letters (C: is the root), a current
// directory per drive, search first/next with attribute masks, mkdir, rmdir, unlink. The
// process's working directory follows the current drive's directory, so relative file names
// open where DOS would open them.
class Dos {
  public:
    Dos();
    int GetDisk() const;      // 0 = A:
    void SetDisk(int drive);  // a drive that does not exist leaves the current one
    // The current directory of a drive (0 = A:) without drive and leading backslash, with
    // backslashes, empty at the root; false for a drive that does not exist.
    bool GetCurDir(int drive, std::string &dir) const;
    int ChDir(const std::string &path); // 0 on success, -1 on failure
    int MkDir(const std::string &path);
    int RmDir(const std::string &path);
    int Unlink(const std::string &path);
    // Search first/next: pattern with DOS wildcards in the current directory.
    int FindFirst(const std::string &pattern, uint8_t attrib, FindData &found);
    int FindNext(FindData &found);

  private:
    struct Drive {
        std::string root; // Linux path of the drive's root; empty when the drive does not exist
        std::string dir;  // current directory relative to the root, '/'-separated
    };
    Drive drives_[26];
    int current_ = 2;
    std::vector<FindData> hits_;
    size_t next_ = 0;
};

} // namespace pc
