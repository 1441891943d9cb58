#include "ti86/memory.h"

#include "ti86/samples.h"
#include "ti86/varfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

namespace ti86 {

namespace fs = std::filesystem;

namespace {

constexpr char LcdFile[] = "lcd.bin";
constexpr char BackupFile[] = "backup.bin";

std::vector<uint8_t> ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

} // namespace

Memory::Memory(fs::path folder) : folder_(std::move(folder)) {
    std::error_code error;
    if (fs::is_empty(folder_, error) || error)
        Seed();
    else
        Load();
    if (access(folder_.c_str(), W_OK) != 0) Fail("cannot write", folder_, errno);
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

void Memory::Store(Variable variable) {
    if (const Variable *old = Find(variable.name); old && FileName(*old) != FileName(variable)) {
        std::error_code error;
        fs::remove(folder_ / FileName(*old), error);
    }
    Save(variable);
    Keep(std::move(variable));
}

void Memory::Remove(std::string_view name) {
    auto found = Named(variables_, name);
    if (found == variables_.end()) return;
    std::error_code error;
    fs::remove(folder_ / FileName(*found), error);
    variables_.erase(found);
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
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error))
        if (IsVariableFile(*entry)) files.push_back(entry->path());
    std::sort(files.begin(), files.end());
    // A variable is stored under the file named for it, so that file outweighs any other that
    // holds the same name (a group file, a file renamed by hand), or a send would be undone
    // the next time the folder is read.
    std::set<std::string> stored;
    for (const fs::path &file : files)
        for (Variable &variable : DecodeFile(ReadAll(file))) {
            bool own = file.filename() == FileName(variable);
            if (!own && stored.count(variable.name)) continue;
            if (own) stored.insert(variable.name);
            Keep(std::move(variable));
        }

    std::vector<uint8_t> lcd = ReadAll(folder_ / LcdFile);
    if (lcd.size() == LcdBytes) {
        std::copy(lcd.begin(), lcd.end(), lcd_.begin());
    } else {
        lcd_ = SampleLcd();
        SaveLcd();
    }
}

void Memory::Seed() {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) Fail("cannot create", folder_, error.value());
    for (Variable &variable : SampleVariables())
        Store(std::move(variable));
    lcd_ = SampleLcd();
    SaveLcd();
}

void Memory::Save(const Variable &variable) {
    Write(folder_ / FileName(variable), EncodeFile(variable));
}

void Memory::SaveLcd() {
    Write(folder_ / LcdFile, {lcd_.begin(), lcd_.end()});
}

void Memory::Write(const fs::path &file, const std::vector<uint8_t> &bytes) {
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) Fail("cannot write", file, errno);
}

std::optional<std::vector<uint8_t>> Memory::KeptBackup() const {
    std::error_code error;
    if (!fs::is_regular_file(folder_ / BackupFile, error)) return std::nullopt;
    return ReadAll(folder_ / BackupFile);
}

void Memory::KeepBackup(const std::vector<uint8_t> &bytes) {
    Write(folder_ / BackupFile, bytes);
}

void Memory::ForgetBackup() {
    std::error_code error;
    fs::remove(folder_ / BackupFile, error);
}

void Memory::Fail(const char *what, const fs::path &path, int error) {
    if (problem_.empty())
        problem_ = std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

} // namespace ti86
