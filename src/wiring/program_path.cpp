#include "wiring/program_path.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace wiring {

std::string ProgramPath() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("tarvik") : path.string();
}

std::string StartPath(const std::string &programPath, const std::string &configHome) {
    fs::path folder = fs::path(programPath).parent_path();
    std::error_code ignored;
    bool writable = access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
    if (writable || fs::exists(folder / "tarvik.ini", ignored) || configHome.empty())
        return programPath;
    fs::path home = fs::path(configHome) / "tarvik";
    fs::create_directories(home, ignored);
    return (home / fs::path(programPath).filename()).string();
}

std::string ConfigHome() {
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char *home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd *user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    return home && *home ? std::string(home) + "/.config" : std::string();
}

} // namespace wiring
