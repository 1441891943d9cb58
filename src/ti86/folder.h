#pragma once
// The calculator's folder on disk, which other programs keeping the same calculator may share:
// its lock, files read with a bound, and files replaced whole through room reserved beside them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace ti86 {

// The lock every program keeping its memory in the folder takes while it reads the folder whole
// or changes it, so none sees another's work half done. A folder that cannot hold the lock file
// is one nobody writes, and is read unlocked.
class FolderLock {
  public:
    explicit FolderLock(const std::filesystem::path &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Holds the lock while it lives; one may be made while another holds it.
    class Held {
      public:
        explicit Held(const FolderLock &lock);
        ~Held();
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;

      private:
        const FolderLock &lock_;
    };

    static bool IsLockFile(const std::filesystem::path &file);

  private:
    int fd_ = -1;
    mutable int held_ = 0; // how many Held hold it
};

// Room for a file that is to replace target (or be made there): a hidden file beside it, made
// at its full size so that writing it cannot run out of room. It takes the place of target only
// once it is written whole; until then target stays as it was.
class ReservedFile {
  public:
    // Make it with the folder's lock held, so no other program takes it for a leftover.
    ReservedFile(std::filesystem::path target, size_t size);
    ~ReservedFile(); // removes the hidden file unless it took target's place
    ReservedFile(const ReservedFile &) = delete;
    ReservedFile &operator=(const ReservedFile &) = delete;

    // 0 when the room is there; otherwise why not (an errno value).
    int Error() const { return error_; }
    const std::filesystem::path &Target() const { return target_; }
    size_t Size() const { return size_; }
    // Writes bytes, which are Size() long, and puts the file in target's place; Error() says
    // why not when it returns false.
    bool Commit(const std::vector<uint8_t> &bytes);
    // Commit in two steps, for changes of several files that are to be made all or not at all:
    // each written whole under its hidden name first, then each put in its target's place.
    bool Write(const std::vector<uint8_t> &bytes);
    bool Place();

    // Removes what programs that have ended left reserved in folder (call with the lock held).
    static void RemoveLeftovers(const std::filesystem::path &folder);

  private:
    bool Fail();

    std::filesystem::path target_, hidden_;
    size_t size_;
    int fd_ = -1;
    int error_ = 0;
};

// The first max bytes of a regular file; none of anything else (a pipe, a device).
std::vector<uint8_t> ReadAtMost(const std::filesystem::path &file, size_t max);

} // namespace ti86
