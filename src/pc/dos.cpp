#include "pc/dos.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

constexpr int DriveC = 2;

char Fold(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// '*' and '?' globbing without case, backtracking to the last star.
bool Glob(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> Split(const std::string &path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Applies "." and ".." lexically; ".." at the root stays there, as on DOS.
void Walk(std::vector<std::string> &dir, const std::vector<std::string> &parts) {
    for (const std::string &part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (!dir.empty()) dir.pop_back();
        } else {
            dir.push_back(part);
        }
    }
}

std::string Join(const std::vector<std::string> &parts) {
    std::string joined;
    for (const std::string &part : parts)
        joined += (joined.empty() ? "" : "/") + part;
    return joined;
}

bool IsSearchableDir(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// /proc/mounts writes blanks and a few other bytes as three octal digits after a backslash.
std::string UnescapeMountPoint(const std::string &field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), Fold);
    return folded;
}

std::string Child(const std::string &dir, const std::string &name) {
    return dir + (dir.back() == '/' ? "" : "/") + name;
}

// The entries of a Linux directory but "." and ".."; false when it cannot be read.
bool ReadNames(const std::string &dir, std::vector<std::string> &names) {
    DIR *entries = opendir(dir.c_str());
    if (!entries) return false;
    while (dirent *entry = readdir(entries)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(entries);
    return true;
}

// A name DOS would read as a path: deleting a\b or c:b by that name would reach another file.
bool ReadsAsPath(const std::string &name) {
    return name.find_first_of("\\:") != std::string::npos;
}

struct Named {
    std::string dosName, name;
};

// Each of a directory's names, in byte order, with the name DOS knows it by: itself, or for a
// name that reads as a path "_" for its backslashes and colons, and "~N" before the extension
// where another entry already has that form in any case.
std::vector<Named> DosForms(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::set<std::string> taken;
    for (const std::string &name : names)
        if (!ReadsAsPath(name)) taken.insert(Folded(name));
    std::vector<Named> forms;
    for (const std::string &name : names) {
        std::string form = name;
        if (ReadsAsPath(name)) {
            std::replace_if(
                form.begin(), form.end(), [](char c) { return c == '\\' || c == ':'; }, '_');
            size_t dot = form.rfind('.');
            if (dot == 0 || dot == std::string::npos) dot = form.size();
            const std::string stem = form.substr(0, dot), extension = form.substr(dot);
            for (int n = 1; taken.count(Folded(form)); ++n)
                form = stem + "~" + std::to_string(n) + extension;
            taken.insert(Folded(form));
        }
        forms.push_back({form, name});
    }
    return forms;
}

// DOS finds hidden, system and directory entries only for a mask with those bits.
bool SearchFinds(uint8_t attrib, uint8_t mask) {
    constexpr uint8_t special = attr::Hidden | attr::System | attr::Directory;
    return (attrib & special & ~mask) == 0;
}

} // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (Glob(pattern, name)) return true;
    bool dotStar = pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
    return dotStar && name.find('.') == std::string_view::npos &&
           Glob(pattern.substr(0, pattern.size() - 2), name);
}

uint8_t Attributes(std::string_view name, mode_t mode, bool writable) {
    uint8_t attrib = 0;
    if (S_ISDIR(mode))
        attrib = attr::Directory;
    else if (S_ISREG(mode))
        attrib = writable ? attr::Archive : attr::Archive | attr::ReadOnly;
    else
        attrib = attr::System;
    if (name.size() > 1 && name[0] == '.' && name != "..") attrib |= attr::Hidden;
    return attrib;
}

Dos::Dos() {
    char cwd[PATH_MAX];
    drives_[DriveC] = Drive{"/", getcwd(cwd, sizeof cwd) ? Join(Split(cwd)) : ""};
    MountRemovableMedia();
}

void Dos::MountRemovableMedia() {
    std::ifstream mounts("/proc/mounts");
    int drive = DriveC + 1;
    for (std::string line; drive < 26 && std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string device, point;
        fields >> device >> point;
        point = UnescapeMountPoint(point);
        if ((point.rfind("/media/", 0) == 0 || point.rfind("/mnt/", 0) == 0) &&
            IsSearchableDir(point))
            Mount(drive++, point);
    }
}

void Dos::Mount(int drive, const std::string &root) {
    if (drive > DriveC && drive < 26) drives_[drive] = Drive{root, ""};
}

std::string Dos::LinuxLeaf(const std::string &dir, const std::string &leaf) {
    struct stat st;
    if (leaf.empty() || leaf == "." || leaf == ".." || lstat(Child(dir, leaf).c_str(), &st) == 0)
        return leaf;
    // The first in byte order of the names that match ignoring case, without sorting them all:
    // a get into a folder of thousands of files asks this for each new one.
    const std::string folded = Folded(leaf);
    std::vector<std::string> names;
    ReadNames(dir, names);
    const std::string *found = nullptr;
    for (const std::string &name : names)
        if (!ReadsAsPath(name) && Folded(name) == folded && (!found || name < *found))
            found = &name;
    if (found) return *found;
    if (std::none_of(names.begin(), names.end(), ReadsAsPath)) return leaf;
    for (const Named &entry : DosForms(names))
        if (Folded(entry.dosName) == folded) return entry.name;
    return leaf;
}

bool Dos::Exists(int drive) const {
    return drive >= 0 && drive < 26 && !drives_[drive].root.empty();
}

int Dos::GetDisk() const {
    return current_;
}

void Dos::SetDisk(int drive) {
    if (!Exists(drive)) return;
    current_ = drive;
    // A directory removed behind our back would leave the drive unusable; climb to what is left.
    std::vector<std::string> dir = Split(drives_[drive].dir);
    while (!dir.empty() && !IsSearchableDir(LinuxPath(drive, Join(dir))))
        dir.pop_back();
    drives_[drive].dir = Join(dir);
    FollowCurrent();
}

bool Dos::GetCurDir(int drive, std::string &dir) const {
    if (!Exists(drive)) return false;
    dir = drives_[drive].dir;
    std::replace(dir.begin(), dir.end(), '/', '\\');
    return true;
}

Dos::Target Dos::Resolve(const std::string &path) const {
    Target target;
    std::string rest = path;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    target.drive = current_;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        target.drive = std::toupper(static_cast<unsigned char>(rest[0])) - 'A';
        rest.erase(0, 2);
    }
    if (!Exists(target.drive)) {
        target.drive = -1;
        return target;
    }
    std::vector<std::string> dir;
    if (rest.empty() || rest[0] != '/') dir = Split(drives_[target.drive].dir);
    size_t slash = rest.rfind('/');
    target.leaf = slash == std::string::npos ? rest : rest.substr(slash + 1);
    Walk(dir, Split(slash == std::string::npos ? "" : rest.substr(0, slash)));
    std::string at = drives_[target.drive].root;
    for (std::string &part : dir) {
        part = LinuxLeaf(at, part);
        at = Child(at, part);
    }
    target.dir = Join(dir);
    return target;
}

std::string Dos::LinuxPath(int drive, const std::string &dir) const {
    const std::string &root = drives_[drive].root;
    if (dir.empty()) return root;
    return root + (root.back() == '/' ? "" : "/") + dir;
}

std::string Dos::LinuxPath(const Target &target) const {
    std::string dir = LinuxPath(target.drive, target.dir);
    return Child(dir, LinuxLeaf(dir, target.leaf));
}

void Dos::FollowCurrent() const {
    if (chdir(LinuxPath(current_, drives_[current_].dir).c_str()) != 0) {
        // The directory is gone; the next search simply finds nothing there.
    }
}

int Dos::ChDir(const std::string &path) {
    Target target = Resolve(path);
    if (target.drive < 0) return -1;
    std::vector<std::string> dir = Split(target.dir);
    Walk(dir, {LinuxLeaf(LinuxPath(target.drive, target.dir), target.leaf)});
    std::string joined = Join(dir);
    if (!IsSearchableDir(LinuxPath(target.drive, joined))) return -1;
    drives_[target.drive].dir = joined;
    if (target.drive == current_) FollowCurrent();
    return 0;
}

int Dos::MkDir(const std::string &path) {
    Target target = Resolve(path);
    if (target.drive < 0 || target.leaf.empty()) return -1;
    return mkdir(LinuxPath(target).c_str(), 0777) == 0 ? 0 : -1;
}

int Dos::RmDir(const std::string &path) {
    Target target = Resolve(path);
    if (target.drive < 0 || target.leaf.empty()) return -1;
    return rmdir(LinuxPath(target).c_str()) == 0 ? 0 : -1;
}

int Dos::Unlink(const std::string &path) {
    Target target = Resolve(path);
    if (target.drive < 0 || target.leaf.empty()) return -1;
    std::string file = LinuxPath(target);
    struct stat st;
    if (lstat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return unlink(file.c_str()) == 0 ? 0 : -1;
}

std::string Dos::TrueName(const std::string &path) const {
    Target target = Resolve(path);
    if (target.drive < 0 || target.leaf.empty()) return "";
    return LinuxPath(target);
}

int Dos::FindFirst(const std::string &pattern, uint8_t attrib, FindData &found) {
    hits_.clear();
    next_ = 0;
    Target target = Resolve(pattern);
    if (target.drive < 0 || target.leaf.empty()) return -1;
    std::string where = LinuxPath(target.drive, target.dir);
    std::vector<std::string> names;
    if (!ReadNames(where, names)) return -1;
    auto offer = [&](const std::string &name, uint8_t a, uint32_t size) {
        if (SearchFinds(a, attrib) && WildcardMatch(target.leaf, name))
            hits_.push_back(FindData{name, size, a});
    };
    if (!target.dir.empty()) { // a drive's root has no "." and ".."
        offer(".", attr::Directory, 0);
        offer("..", attr::Directory, 0);
    }
    size_t special = hits_.size();
    for (const Named &entry : DosForms(names)) {
        std::string file = Child(where, entry.name);
        struct stat st;
        if (stat(file.c_str(), &st) != 0) continue; // a dangling link is not there for DOS
        uint8_t a = Attributes(entry.dosName, st.st_mode, access(file.c_str(), W_OK) == 0);
        uint32_t size = S_ISREG(st.st_mode)
                            ? static_cast<uint32_t>(std::min<off_t>(st.st_size, UINT32_MAX))
                            : 0;
        offer(entry.dosName, a, size);
    }
    // Linux lists a directory in no useful order; by name, the cut of a long listing falls at
    // its end rather than on names picked at random, and every search finds the same order.
    std::sort(hits_.begin() + special, hits_.end(),
              [](const FindData &a, const FindData &b) { return a.name < b.name; });
    return FindNext(found);
}

int Dos::FindNext(FindData &found) {
    if (next_ >= hits_.size()) return -1;
    found = hits_[next_++];
    return 0;
}

} // namespace pc
