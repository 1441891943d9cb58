#pragma once
// The files the commands name and write, as the PC's DOS reads and writes them.
#include <filesystem>
#include <string>

namespace apps {

// A backup named by the time it came: backup-YYYYMMDD-HHMMSS.86b.
std::string TimedBackupName();
// The file a name means to the PC's DOS: an existing file whose name differs only in case is
// that file, and goes by its own name.
std::string AsFound(const std::string &file);
// DOS reads a backslash or a drive in a name as a path: the file would land elsewhere.
bool ReadsAsPath(const std::string &file);
constexpr const char *NotForDos = "the PC reads \\ and a drive (X:) in a name as a path";
// Why a file the user named cannot be written, known before the calculator is asked: the folder
// it is to go in is not there. Empty when it is.
std::string MissingFolder(const std::filesystem::path &file);
constexpr const char *Exists = "file exists (--force replaces it)";
// The calculator's screen as the program captured it, as a PNG written whole.
bool WriteShotPng(const std::filesystem::path &target);

} // namespace apps
