/*
 * Guards a folder shared between programs and puts files into it whole. A lock on one hidden file
 * serialises the programs, held from the outermost Held to its end. A new file first takes its
 * disk space under a hidden name, then Write fills it and Place renames it over the target;
 * failing or being dropped before that removes it. RemoveLeftovers clears hidden files whose
 * makers have ended.
 */
#include "ti86/folder.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ti86 {

namespace fs = std::filesystem;

namespace {

constexpr char LockName[] = ".lock";
constexpr char RoomEnd[] = ".room"; // how a reserved file's name ends

bool EndsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Waits again when a signal interrupts it; other failures, such as a lock already taken under
// LOCK_NB, are not reported.
void Lock(int fd, int how) {
    if (fd < 0) return;
    while (flock(fd, how) != 0 && errno == EINTR) {
    }
}

// A name no other file of the folder has: hidden, and unlike any the calculator or the user
// gives a file.
fs::path HiddenName(const fs::path &target) {
    static std::atomic<unsigned> made{0};
    // The process id keeps programs apart and the counter keeps files within one apart: target "A"
    // may give ".A.812-0.room". Staying in the target's folder lets a plain rename finish the job.
    return target.parent_path() /
           ("." + target.filename().string() + "." + std::to_string(getpid()) + "-" +
            std::to_string(made++) + RoomEnd);
}

} // namespace

FolderLock::FolderLock(const fs::path &folder) {
    fs::path file = folder / LockName;
    fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    // flock needs no write access, so a lock file that cannot be opened for writing still serves.
    if (fd_ < 0) fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);
}

FolderLock::Held::Held(const FolderLock &lock) : lock_(lock) {
    // Only the step from 0 to 1 locks, so a nested Held neither locks again nor unlocks early.
    if (lock_.held_++ == 0) Lock(lock_.fd_, LOCK_EX);
}

FolderLock::Held::~Held() {
    if (--lock_.held_ == 0) Lock(lock_.fd_, LOCK_UN);
}

bool FolderLock::IsLockFile(const fs::path &file) {
    return file.filename() == LockName;
}

ReservedFile::ReservedFile(fs::path target, size_t size)
    : target_(std::move(target)), hidden_(HiddenName(target_)), size_(size) {
    fd_ = open(hidden_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) {
        error_ = errno;
        hidden_.clear();
        return;
    }
    // Held while the room is ours: a program finding it unlocked knows its maker has ended.
    Lock(fd_, LOCK_EX | LOCK_NB);
    // posix_fallocate returns its error instead of setting errno, and rejects a length of 0.
    if (size_ > 0) error_ = posix_fallocate(fd_, 0, off_t(size_));
    if (error_) Fail();
}

ReservedFile::~ReservedFile() {
    if (fd_ >= 0) close(fd_);
    // hidden_ is empty after Place or Fail, so this removes only a file never placed.
    if (!hidden_.empty()) unlink(hidden_.c_str());
}

bool ReservedFile::Commit(const std::vector<uint8_t> &bytes) {
    return Write(bytes) && Place();
}

bool ReservedFile::Write(const std::vector<uint8_t> &bytes) {
    if (fd_ < 0) return false;
    if (bytes.size() != size_) {
        error_ = EINVAL;
        return Fail();
    }
    for (size_t done = 0; done < bytes.size();) {
        ssize_t wrote = pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(done));
        if (wrote < 0 && errno == EINTR) continue;
        // A short write just moves done forward; one that writes nothing counts as a full disk, so
        // the loop cannot spin.
        if (wrote <= 0) {
            error_ = wrote < 0 ? errno : ENOSPC;
            return Fail();
        }
        done += size_t(wrote);
    }
    return true;
}

bool ReservedFile::Place() {
    if (fd_ < 0) return false;
    // Renamed before the descriptor closes: closing drops the lock, and RemoveLeftovers elsewhere
    // could then delete the file under its hidden name.
    if (rename(hidden_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        return Fail();
    }
    close(fd_);
    fd_ = -1;
    hidden_.clear();
    return true;
}

// Needs an open fd_, and error_ set beforehand, as close and unlink may change errno.
bool ReservedFile::Fail() {
    close(fd_);
    fd_ = -1;
    unlink(hidden_.c_str());
    hidden_.clear();
    return false;
}

void ReservedFile::RemoveLeftovers(const fs::path &folder) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (name[0] != '.' || !EndsWith(name, RoomEnd)) continue;
        int fd = open(entry->path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // A lock held through another descriptor blocks this one even within the same process, so
        // reservations still in use are spared.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(entry->path().c_str());
        close(fd);
    }
}

// A longer file is cut at max, and a read error keeps the bytes so far. A file that cannot be
// opened, or is not a regular one, gives the same empty result as an empty file.
std::vector<uint8_t> ReadAtMost(const fs::path &file, size_t max) {
    std::vector<uint8_t> bytes;
    int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat about {};
    if (fstat(fd, &about) == 0 && S_ISREG(about.st_mode)) {
        bytes.resize(max);
        size_t got = 0;
        for (ssize_t n; got < max && (n = read(fd, bytes.data() + got, max - got)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            got += size_t(n);
        }
        bytes.resize(got);
    }
    close(fd);
    return bytes;
}

} // namespace ti86
