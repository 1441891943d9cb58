// The settings the environment gives: each read from its variable, a relative calculator folder
// taken where the program started, and a relative XDG folder ignored.
#include "wiring/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Variables = std::map<std::string, std::optional<std::string>>; // nullopt: unset

// Sets the variables for one case and puts every one back as it was.
class Environment {
  public:
    // Saves each old value before changing it, with nullopt for a variable that was unset. The
    // value is copied into a string because a later setenv or unsetenv may invalidate the pointer
    // getenv returned.
    explicit Environment(const Variables &variables) {
        for (const auto &[name, value] : variables) {
            const char *old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            Set(name, value);
        }
    }
    ~Environment() {
        for (const auto &[name, value] : saved_)
            Set(name, value);
    }

  private:
    // Keeps unset and empty apart: nullopt removes the variable, while "" sets it to an empty
    // value, which the "empty is unset" case depends on.
    static void Set(const std::string &name, const std::optional<std::string> &value) {
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    Variables saved_;
};

// Looked up by user id, not through HOME, so it can serve as the expected value when HOME is
// unset. Stays empty if the user has no entry.
const std::string UserHome = [] {
    const passwd *user = getpwuid(getuid());
    return user && user->pw_dir ? std::string(user->pw_dir) : std::string();
}();

TEST(Settings, EachComesFromItsVariable) {
    const std::string here = fs::current_path().string();
    struct Case {
        const char *what;
        Variables variables;
        // Written as link, calcFolder, calcFaults, configHome.
        wiring::Settings expected;
    } cases[] = {
        {"all set",
         {{"TARVIK_LINK", "lpt2=silver"},
          {"TARVIK_CALC_DIR", "/x/calc"},
          {"TARVIK_CALC_FAULTS", "free=9"},
          {"XDG_CONFIG_HOME", "/x/conf"},
          {"XDG_DATA_HOME", "/x/data"},
          {"HOME", "/x/home"}},
         {"lpt2=silver", "/x/calc", "free=9", "/x/conf"}},
        {"a relative calculator folder is taken from here",
         {{"TARVIK_CALC_DIR", "rel/calc"}, {"XDG_DATA_HOME", "/x/data"}, {"HOME", "/x/home"}},
         {"", here + "/rel/calc", "", "/x/home/.config"}},
        {"the data folder",
         {{"TARVIK_CALC_DIR", std::nullopt}, {"XDG_DATA_HOME", "/x/data"}, {"HOME", "/x/home"}},
         {"", "/x/data/tarvik/ti86", "", "/x/home/.config"}},
        {"empty is unset",
         {{"TARVIK_CALC_DIR", ""},
          {"XDG_DATA_HOME", ""},
          {"XDG_CONFIG_HOME", ""},
          {"HOME", "/x/home"}},
         {"", "/x/home/.local/share/tarvik/ti86", "", "/x/home/.config"}},
        {"relative XDG folders are ignored",
         {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "conf"}, {"HOME", "/x/home"}},
         {"", "/x/home/.local/share/tarvik/ti86", "", "/x/home/.config"}},
        {"no HOME: the user database's",
         {{"XDG_DATA_HOME", std::nullopt},
          {"XDG_CONFIG_HOME", std::nullopt},
          {"HOME", std::nullopt}},
         {"", UserHome + "/.local/share/tarvik/ti86", "", UserHome + "/.config"}},
    };
    // A baseline that hides whatever the developer's shell has set, so a case can leave out
    // variables it doesn't care about. HOME is not cleared here, so every case must name it.
    Environment clean({{"TARVIK_LINK", std::nullopt},
                       {"TARVIK_CALC_DIR", std::nullopt},
                       {"TARVIK_CALC_FAULTS", std::nullopt},
                       {"XDG_CONFIG_HOME", std::nullopt},
                       {"XDG_DATA_HOME", std::nullopt}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one pass of the loop, then returns to the baseline. Without that, the first
        // case's lpt2=silver would still be set in the second, which expects an empty link.
        Environment environment(c.variables);
        wiring::Settings settings = wiring::ReadSettings();
        EXPECT_EQ(settings.link, c.expected.link);
        // The calculator folder's own variable wins, then XDG_DATA_HOME, then HOME: with the first
        // two empty and HOME at /x/home, the result is /x/home/.local/share/tarvik/ti86.
        EXPECT_EQ(settings.calcFolder, c.expected.calcFolder);
        EXPECT_EQ(settings.calcFaults, c.expected.calcFaults);
        EXPECT_EQ(settings.configHome, c.expected.configHome);
    }
}

} // namespace
