/*
 * Turns the names a user gives into what the PC's DOS makes of them, names a backup by local time,
 * and writes the captured screen as a PNG. AsFound and WriteShotPng work through the DOS of the
 * current machine, while ReadsAsPath and MissingFolder judge a name before anything is written.
 * WriteShotPng takes its pixels from the shared Image, so the screen must have been captured
 * first.
 */
#include "apps/commands/files.h"

#include "apps/png/png.h"
#include "pc/machine.h"
#include "transfer/transfer.h"

#include <cctype>
#include <cstdint>
#include <ctime>
#include <vector>

namespace fs = std::filesystem;

namespace apps {

namespace {

// The screen's picture as rows of bytes, top to bottom.
std::vector<uint8_t> ImageRows() {
    std::vector<uint8_t> rows;
    // Image is indexed by byte column and then row, but a PNG row needs its 16 bytes together, so
    // y is the outer loop: 64 rows of 16 bytes.
    for (int y = 0; y < 64; y++)
        for (int c = 0; c < 16; c++)
            rows.push_back(Image[c][y]);
    return rows;
}

} // namespace

std::string TimedBackupName() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[40];
    strftime(name, sizeof name, "backup-%Y%m%d-%H%M%S.86b", &local);
    return name;
}

std::string AsFound(const std::string &file) {
    std::string found = pc::Pc().dos.TrueName(file);
    if (found.empty()) return file;
    // Only the last part of the name comes from DOS; the folder stays as the user typed it.
    return (fs::path(file).parent_path() / fs::path(found).filename()).string();
}

bool ReadsAsPath(const std::string &file) {
    // The cast keeps isalpha defined for characters beyond ASCII.
    bool drive = file.size() >= 2 && file[1] == ':' && std::isalpha(uint8_t(file[0]));
    return drive || file.find('\\') != std::string::npos;
}

std::string MissingFolder(const fs::path &file) {
    fs::path folder = file.parent_path();
    std::error_code error;
    // An empty folder means the current one, which needs no check.
    if (folder.empty() || fs::is_directory(folder, error)) return "";
    return "cannot write (no such folder " + folder.string() + ")";
}

// Written whole by the PC's DOS, as the program writes its files.
bool WriteShotPng(const fs::path &target) {
    pc::Dos &dos = pc::Pc().dos;
    std::FILE *file = dos.CreateWhole(target);
    if (!file) return false;
    if (WriteBitsPng(ImageRows(), 128, 64, file)) return dos.KeepWhole(file);
    dos.DropWhole(file);
    return false;
}

} // namespace apps
