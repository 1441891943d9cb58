#pragma once
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/types.h>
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

// DOS wildcard matching: '?' is one character, '*' any run, case is ignored, and a pattern
// ending in ".*" also matches names without a dot ("*.*" matches every name).
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The attribute byte DOS would report for a Linux entry: directories have the directory bit,
// regular files the archive bit, files we cannot write the read-only bit, other kinds
// (devices, pipes, sockets) the system bit, and dot-names other than "." and ".." are hidden.
uint8_t Attributes(std::string_view name, mode_t mode, bool writable);

// Removes the file being written whole, if one is; safe inside a signal handler, so that a
// program ended by a signal leaves no hidden half-written file behind.
void RemoveUnfinishedFile();
// The signals that end a program (SIGINT, SIGTERM, SIGHUP) wait while one of these lives.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld &) = delete;
    EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;

  private:
    sigset_t before_;
};

// How many files KeepWhole has put in place so far; the count moves with the file, in one step
// no ending signal comes between, so a signal handler that reads it knows whether a file it
// awaited is there.
unsigned FilesKept();

// The DOS file services over the Linux file system: drive letters (C: is the root, further
// letters for media mounted under /media and /mnt), a current directory per drive, search
// first/next with attribute masks, mkdir, rmdir, unlink, opening files to read and writing
// them whole. The process's working directory follows the current drive's directory, so
// relative file names open where DOS would open them. Paths take either kind of slash and an
// optional drive prefix.
//
// As on DOS, a directory holds one file of a name whatever its case: a name that differs only
// in case from an existing one names that file. A Linux name holding a backslash or a colon,
// which DOS would read as a path, goes by a DOS form with "_" for them (and "~N" before the
// extension where that form is taken); searches report it and every service takes it.
class Dos {
  public:
    Dos();                   // C: current, at the process's working directory
    int GetDisk() const;     // 0 = A:
    void SetDisk(int drive); // a drive that does not exist leaves the current one
    // The current directory of a drive (0 = A:) without drive and leading backslash, with
    // backslashes, empty at the root; false for a drive that does not exist.
    bool GetCurDir(int drive, std::string &dir) const;
    int ChDir(const std::string &path); // 0 on success, -1 on failure
    int MkDir(const std::string &path);
    int RmDir(const std::string &path);
    int Unlink(const std::string &path);
    // The Linux path of the file a DOS path names (DOS's TRUENAME); empty for a drive that does
    // not exist or a path that names no file.
    std::string TrueName(const std::string &path) const;
    // Search first/next: pattern with DOS wildcards; entries that are hidden, system or
    // directories are found only when the mask has those bits. 0 on a hit, -1 when none is left.
    int FindFirst(const std::string &pattern, uint8_t attrib, FindData &found);
    int FindNext(FindData &found);

    // Whether a file of that name is there, the name taken as it is (no wildcards: a calculator
    // variable may be called "*"): anything but a directory, whatever its attributes, as a
    // search finds it (a link that leads nowhere is not there).
    bool FileExists(const std::string &path) const;
    // Opens a regular file to read without ever waiting: a FIFO or a device that has taken the
    // name is not opened. nullptr when it cannot be.
    std::FILE *OpenRegular(const std::string &path) const;

    // Writing a file whole, one at a time. CreateWhole opens a fresh hidden file beside where
    // path leads (".NAME.part"; an older one of that name goes first, and whatever stands there
    // is never followed). nullptr when path cannot be written: a directory of the name, a file
    // that may not be written, no such directory.
    std::FILE *CreateWhole(const std::string &path);
    // Closes the file, ends it where the writing stands and puts it in place of path's file,
    // which keeps what the user had: its mode and owner, a symbolic link stays a link and its
    // target gets the content, a file with further hard links is rewritten in place. False when
    // the file was not written whole or cannot be put in place; the old file then stays.
    bool KeepWhole(std::FILE *file);
    // Closes the file and removes it; the old file stays.
    void DropWhole(std::FILE *file);

    // Maps a further drive letter to a Linux directory (the mounts found at start-up use it).
    void Mount(int drive, const std::string &root);

  private:
    struct Drive {
        std::string root; // Linux path of the drive's root; empty when the drive does not exist
        std::string dir;  // current directory below the root, '/'-separated, no outer slashes
    };
    struct Target {
        int drive = -1;   // -1 when the drive does not exist
        std::string dir;  // the directory part, normalised, below the drive's root
        std::string leaf; // the last part as given (empty for a path naming a directory)
    };

    bool Exists(int drive) const;
    // The Linux name of the entry leaf names in the Linux directory dir: the entry of that
    // name, else the one it matches ignoring case or as a DOS form; leaf itself for a new one.
    static std::string LinuxLeaf(const std::string &dir, const std::string &leaf);
    Target Resolve(const std::string &path) const;
    std::string LinuxPath(int drive, const std::string &dir) const;
    std::string LinuxPath(const Target &target) const;
    void FollowCurrent() const;
    void MountRemovableMedia();

    Drive drives_[26];
    int current_ = 2;
    std::vector<FindData> hits_;
    size_t next_ = 0;
    std::string target_, part_; // of the file being written whole
};

} // namespace pc
