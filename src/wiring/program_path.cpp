#include "wiring/program_path.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace wiring {

std::string ProgramPath() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    // The bare name has an empty folder, for which StartPath tests the current directory instead.
    return error ? std::string("tarvik") : path.string();
}

namespace {

// An installed program's folder is the system's or the user's, whoever may write it (root may
// write /usr/bin): the settings are the user's, and go with the user.
bool Installed(const fs::path &folder) {
    std::error_code ignored;
    return fs::exists(folder / ".." / "share" / "applications" / "tarvik.desktop", ignored);
}

} // namespace

std::string StartPath(const std::string &programPath, const std::string &configHome) {
    fs::path folder = fs::path(programPath).parent_path();
    std::error_code ignored;
    bool writable = access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
    bool beside = writable && !Installed(folder);
    if (beside || fs::exists(folder / "tarvik.ini", ignored) || configHome.empty())
        return programPath;
    fs::path home = fs::path(configHome) / "tarvik";
    fs::create_directories(home, ignored);
    return (home / fs::path(programPath).filename()).string();
}

} // namespace wiring
