#include "wiring/settings.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace wiring {

namespace {

std::string Variable(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

std::string HomeDirectory() {
    if (std::string home = Variable("HOME"); !home.empty()) return home;
    const passwd *user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

// $name when it is an absolute path, else fallback under the home directory; empty when
// there is neither.
std::string XdgFolder(const char *name, const char *fallback) {
    if (std::string folder = Variable(name); folder.starts_with('/')) return folder;
    std::string home = HomeDirectory();
    return home.empty() ? "" : home + fallback;
}

// Made absolute at once, so the place stays the same when the program changes directory.
std::string Absolute(const std::string &path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error || path.empty() ? path : absolute.string();
}

std::string CalcFolder() {
    std::string folder = Variable("TARVIK_CALC_DIR");
    if (folder.empty()) folder = XdgFolder("XDG_DATA_HOME", "/.local/share") + "/tarvik/ti86";
    return Absolute(folder);
}

} // namespace

Settings ReadSettings() {
    Settings settings;
    settings.link = Variable("TARVIK_LINK");
    settings.calcFolder = CalcFolder();
    settings.calcFaults = Variable("TARVIK_CALC_FAULTS");
    settings.trace = Absolute(Variable("TARVIK_TRACE"));
    settings.configHome = XdgFolder("XDG_CONFIG_HOME", "/.config");
    return settings;
}

} // namespace wiring
