#include "ti86/memory.h"

#include "ti86/backup.h"
#include "ti86/samples.h"
#include "ti86/varfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <unistd.h>

namespace ti86 {

namespace fs = std::filesystem;

namespace {

constexpr char LcdFile[] = "lcd.bin";
constexpr char BackupFile[] = "backup.bin";
// The backup's header, then its four sections of less than 64 KiB each.
constexpr size_t BackupBytes = BackupHeaderBytes + 4 * 0xFFFF;

// The variable of that name in the list, or its end.
template <typename Variables> auto Named(Variables &variables, std::string_view name) {
    return std::find_if(variables.begin(), variables.end(),
                        [&](const Variable &v) { return v.name == name; });
}

bool IsVariableFile(const fs::directory_entry &entry) {
    std::string extension = entry.path().extension().string();
    std::error_code error;
    return entry.is_regular_file(error) && extension.size() == 4 &&
           extension.compare(0, 3, ".86") == 0 && std::isalpha(uint8_t(extension[3]));
}

// The name the calculator gave a variable's file before every name had a file of its own: "/"
// and NUL as "_", so "A/B" and "A_B" shared one.
std::string EarlierFileName(const Variable &variable) {
    std::string name = variable.name;
    for (char &c : name)
        if (c == '/' || c == '\0') c = '_';
    return name + Extension(variable.type);
}

// A file named so, holding just that variable, takes the name it has now (unless that is
// taken), so the variable keeps it when another is stored under the name it had.
fs::path Renamed(const fs::path &file, const Variable &variable) {
    fs::path now = file.parent_path() / FileName(variable);
    std::error_code error;
    if (file.filename() != EarlierFileName(variable) || now == file || fs::exists(now, error) ||
        error)
        return file;
    fs::rename(file, now, error);
    return error ? file : now;
}

std::string Reason(const char *what, const fs::path &path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

} // namespace

Memory::Memory(fs::path folder)
    : folder_(std::move(folder)), problem_(Create(folder_)), lock_(folder_) {
    if (problem_.empty() && access(folder_.c_str(), W_OK) != 0)
        Fail("cannot write", folder_, errno);
    {
        FolderLock::Held held(lock_);
        ReservedFile::RemoveLeftovers(folder_);
        if (!problem_.empty() || Unused())
            Seed();
        else
            Load();
    }
    kept_ = problem_.empty();
}

std::string Memory::Create(const fs::path &folder) {
    std::error_code error;
    if (fs::exists(folder, error) || fs::create_directories(folder, error) || !error) return "";
    return Reason("cannot create", folder, error.value());
}

// Holds nothing but its lock: new, or emptied by its user.
bool Memory::Unused() const {
    std::error_code error;
    fs::directory_iterator entry(folder_, error), end;
    for (; !error && entry != end; entry.increment(error))
        if (!FolderLock::IsLockFile(entry->path())) return false;
    return !error;
}

const Variable *Memory::Find(std::string_view name) const {
    auto found = Named(variables_, name);
    return found == variables_.end() ? nullptr : &*found;
}

uint32_t Memory::Footprint(size_t size, std::string_view name) {
    return uint32_t(size + EntryBytes + name.size());
}

uint32_t Memory::Free() const {
    if (forcedFree_) return *forcedFree_;
    uint32_t used = 0;
    for (const Variable &v : variables_)
        used += Footprint(v.data.size(), v.name);
    return used < UserBytes ? UserBytes - used : 0;
}

bool Memory::Fits(size_t size, std::string_view name) const {
    const Variable *old = Find(name);
    uint32_t reclaimed = old ? Footprint(old->data.size(), old->name) : 0;
    return Footprint(size, name) <= Free() + reclaimed;
}

bool Memory::Reserve(uint8_t type, std::string_view name, size_t size) {
    reserved_.reset();
    if (!Fits(size, name)) return false;
    if (!kept_) return true;
    reserved_ = Room(folder_ / FileName({type, std::string(name), {}}), FileBytes(size));
    if (reserved_->Error() == 0) return true;
    reserved_.reset();
    return false;
}

bool Memory::Store(Variable variable) {
    if (kept_ && Save(variable) != 0) return false;
    Keep(std::move(variable));
    return true;
}

void Memory::Remove(std::string_view name) {
    auto found = Named(variables_, name);
    if (found == variables_.end()) return;
    if (kept_) {
        FolderLock::Held held(lock_);
        std::error_code error;
        fs::remove(folder_ / FileName(*found), error);
    }
    variables_.erase(found);
}

bool Memory::Replace(std::vector<Variable> variables,
                     const std::optional<std::vector<uint8_t>> &backup) {
    if (kept_) {
        FolderLock::Held held(lock_);
        std::vector<std::unique_ptr<ReservedFile>> staged;
        for (const Variable &variable : variables)
            if (!Stage(staged, folder_ / FileName(variable), EncodeFile(variable))) return false;
        if (backup && !Stage(staged, folder_ / BackupFile, *backup)) return false;
        if (!Place(staged)) return false;
    }
    variables_ = std::move(variables);
    return true;
}

bool Memory::Stage(std::vector<std::unique_ptr<ReservedFile>> &staged, const fs::path &file,
                   const std::vector<uint8_t> &bytes) const {
    staged.push_back(Room(file, bytes.size()));
    return staged.back()->Write(bytes);
}

// The new files go in first, each renamed over any old one of its name, so that until the old
// files left over are removed every variable is on disk, old or new. A rename that fails (which
// only a failing disk does) stops it there, and no old file is removed.
bool Memory::Place(std::vector<std::unique_ptr<ReservedFile>> &staged) {
    std::set<fs::path> placed;
    for (std::unique_ptr<ReservedFile> &file : staged) {
        if (!file->Place()) return false;
        placed.insert(file->Target());
    }
    std::vector<fs::path> old{folder_ / BackupFile};
    for (const Variable &variable : variables_)
        old.push_back(folder_ / FileName(variable));
    for (const fs::path &file : old)
        if (!placed.count(file)) {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    return true;
}

void Memory::Keep(Variable variable) {
    auto found = Named(variables_, variable.name);
    if (found != variables_.end())
        *found = std::move(variable);
    else
        variables_.push_back(std::move(variable));
}

void Memory::Load() {
    // A folder that cannot be read (a file by that name, no permission) holds no variables;
    // the calculator still runs.
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error))
        if (IsVariableFile(*entry)) found.push_back(entry->path());
    std::sort(found.begin(), found.end());
    // Reading one larger than the calculator would only cost time and memory.
    std::vector<fs::path> files;
    for (const fs::path &file : found)
        if (uintmax_t size = fs::file_size(file, error); !error && size > RamBytes)
            skipped_.push_back(file.string() + ": " + std::to_string(size) +
                               " bytes, more than a TI-86 holds");
        else
            files.push_back(file);
    // A variable is stored under the file named for it, so that file outweighs any other that
    // holds the same name (a group file, a file renamed by hand), or a send would be undone
    // the next time the folder is read.
    std::set<std::string> stored;
    for (const fs::path &read : files) {
        std::vector<Variable> held = DecodeFile(ReadAtMost(read, RamBytes));
        fs::path file = held.size() == 1 ? Renamed(read, held[0]) : read;
        for (Variable &variable : held) {
            bool own = file.filename() == FileName(variable);
            if (!own && stored.count(variable.name)) continue;
            if (own) stored.insert(variable.name);
            Keep(std::move(variable));
        }
    }

    std::vector<uint8_t> lcd = ReadAtMost(folder_ / LcdFile, LcdBytes + 1);
    if (lcd.size() == LcdBytes) {
        std::copy(lcd.begin(), lcd.end(), lcd_.begin());
    } else {
        lcd_ = SampleLcd();
        SaveLcd();
    }
}

void Memory::Seed() {
    for (Variable &variable : SampleVariables()) {
        if (int error = Save(variable)) Fail("cannot write", folder_ / FileName(variable), error);
        Keep(std::move(variable));
    }
    lcd_ = SampleLcd();
    SaveLcd();
}

int Memory::Save(const Variable &variable) {
    fs::path file = folder_ / FileName(variable);
    std::vector<uint8_t> bytes = EncodeFile(variable);
    FolderLock::Held held(lock_);
    std::unique_ptr<ReservedFile> room = std::move(reserved_);
    if (!room || room->Target() != file || room->Size() != bytes.size())
        room = Room(file, bytes.size());
    if (!room->Commit(bytes)) return room->Error();
    // The same name under another type had a file of another name.
    if (const Variable *old = Find(variable.name); old && FileName(*old) != file.filename()) {
        std::error_code ignored;
        fs::remove(folder_ / FileName(*old), ignored);
    }
    return 0;
}

void Memory::SaveLcd() {
    if (int error = Write(folder_ / LcdFile, {lcd_.begin(), lcd_.end()}))
        Fail("cannot write", folder_ / LcdFile, error);
}

int Memory::Write(const fs::path &file, const std::vector<uint8_t> &bytes) {
    FolderLock::Held held(lock_);
    std::unique_ptr<ReservedFile> room = Room(file, bytes.size());
    return room->Commit(bytes) ? 0 : room->Error();
}

std::unique_ptr<ReservedFile> Memory::Room(const fs::path &file, size_t size) const {
    FolderLock::Held held(lock_);
    return std::make_unique<ReservedFile>(file, size);
}

std::optional<std::vector<uint8_t>> Memory::KeptBackup() const {
    std::error_code error;
    if (!fs::is_regular_file(folder_ / BackupFile, error)) return std::nullopt;
    return ReadAtMost(folder_ / BackupFile, BackupBytes);
}

void Memory::ForgetBackup() {
    FolderLock::Held held(lock_);
    std::error_code error;
    fs::remove(folder_ / BackupFile, error);
}

// A full disk is a calculator short of memory, which refuses what does not fit: its folder still
// keeps what it holds.
void Memory::Fail(const char *what, const fs::path &path, int error) {
    bool full = error == ENOSPC || error == EDQUOT || error == EFBIG;
    if (problem_.empty() && !full) problem_ = Reason(what, path, error);
}

} // namespace ti86
