// The DOS file services that open files: reading one that is there, and writing one whole,
// beside the file it replaces until it is complete.
#include "pc/dos.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

// The hidden file being written, for a signal handler to remove: set before the file is made,
// so that no moment leaves it unnamed.
char Unfinished[PATH_MAX];
volatile std::sig_atomic_t Armed = 0;
volatile std::sig_atomic_t Kept = 0;

void Arm(const std::string &part) {
    Armed = 0;
    std::memcpy(Unfinished, part.c_str(), part.size() + 1);
    Armed = 1;
}

void Disarm() {
    Armed = 0;
}

// Where a chain of symbolic links ends; empty for a chain that never does.
std::string LinkEnd(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0) return "";
        target[length] = '\0';
        size_t slash = path.rfind('/');
        path = target[0] == '/' || slash == std::string::npos ? std::string(target)
                                                              : path.substr(0, slash + 1) + target;
    }
    return "";
}

// The hidden name beside path, so the half-written file neither shows in a listing nor lands
// in another directory.
std::string PartName(const std::string &path) {
    size_t leaf = path.rfind('/') + 1; // npos + 1 is 0
    return path.substr(0, leaf) + "." + path.substr(leaf) + ".part";
}

// The bytes of from over those of to, which keeps to's inode and so every hard link to it. The
// signals that end a program wait for the copy (the caller holds them): one cut short would
// leave to neither old nor new.
bool CopyInto(const std::string &from, const std::string &to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int out = open(to.c_str(), O_WRONLY | O_CLOEXEC);
    // Room for all of it first: a disk that filled up during the copy would leave to half new.
    struct stat st;
    bool copied = in >= 0 && out >= 0 && fstat(in, &st) == 0 &&
                  (st.st_size == 0 || posix_fallocate(out, 0, st.st_size) == 0);
    off_t total = 0;
    char buffer[65536];
    for (ssize_t got; copied && (got = read(in, buffer, sizeof buffer)) != 0; total += got)
        copied = got > 0 && write(out, buffer, size_t(got)) == got;
    copied = copied && ftruncate(out, total) == 0;
    if (in >= 0) close(in);
    if (out >= 0) copied = close(out) == 0 && copied;
    return copied;
}

} // namespace

void RemoveUnfinishedFile() {
    if (Armed) unlink(Unfinished);
}

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}

unsigned FilesKept() {
    return unsigned(Kept);
}

bool Dos::FileExists(const std::string &path) const {
    Target target = Resolve(path);
    if (target.drive < 0 || target.leaf.empty()) return false;
    std::string file = LinuxPath(target);
    struct stat st;
    return stat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::FILE *Dos::OpenRegular(const std::string &path) const {
    std::string file = TrueName(path);
    if (file.empty()) return nullptr;
    int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    std::FILE *opened = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (!opened) close(fd);
    return opened;
}

// An existing file must take writing, as it would have to be opened over.
std::FILE *Dos::CreateWhole(const std::string &path) {
    std::string target = LinkEnd(TrueName(path));
    if (target.empty()) return nullptr;
    struct stat st;
    if (stat(target.c_str(), &st) == 0 &&
        (S_ISDIR(st.st_mode) || access(target.c_str(), W_OK) != 0))
        return nullptr;
    std::string part = PartName(target);
    if (part.size() >= sizeof Unfinished) return nullptr;
    unlink(part.c_str()); // an older one; a link planted there goes, not what it leads to
    Arm(part);
    int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::FILE *file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!file) {
        if (fd >= 0) {
            close(fd);
            unlink(part.c_str());
        }
        Disarm();
        return nullptr;
    }
    target_ = target;
    part_ = part;
    return file;
}

bool Dos::KeepWhole(std::FILE *file) {
    // A write that failed (a full disk) leaves the old file rather than a short new one.
    long end = std::ftell(file);
    bool whole = std::fflush(file) == 0 && !std::ferror(file) && end >= 0 &&
                 ftruncate(fileno(file), end) == 0;
    struct stat old;
    bool replacing = stat(target_.c_str(), &old) == 0;
    if (replacing) {
        if (fchown(fileno(file), old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; the owner's own file keeps its owner anyway.
        }
        whole = whole && fchmod(fileno(file), old.st_mode & 07777) == 0;
    }
    whole = std::fclose(file) == 0 && whole;
    bool inPlace = whole && replacing && old.st_nlink > 1;
    EndingSignalsHeld held; // the file is not in place yet, or in place and counted
    bool placed =
        inPlace ? CopyInto(part_, target_) : whole && rename(part_.c_str(), target_.c_str()) == 0;
    Kept = Kept + placed;
    if (inPlace || !placed) unlink(part_.c_str());
    Disarm();
    return placed;
}

void Dos::DropWhole(std::FILE *file) {
    std::fclose(file);
    unlink(part_.c_str());
    Disarm();
}

} // namespace pc
