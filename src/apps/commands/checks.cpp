/*
 * Turns a parsed Request, or a list of key names, into the message for its first fault, an empty
 * string meaning it passes; nothing is printed or changed here.
 */
#include "apps/commands/checks.h"

#include "ti86/keys.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace apps {

std::string Choice(const Request &r, size_t first) {
    std::string verb = r.command->verb;
    // Needs words.size() >= first: the subtraction is unsigned, so one word too few would wrap to
    // a huge count and pass for names given.
    size_t names = r.words.size() - first;
    if (names == 0 && !r.all) return verb + " needs names or --all";
    if (names > 0 && r.all) return verb + " takes names or --all, not both";
    for (size_t w = first; w < r.words.size(); w++)
        if (r.words[w].empty()) return verb + ": '' is no name";
    return "";
}

std::string CheckKeys(const std::vector<std::string> &keys, const std::string &what) {
    for (const std::string &key : keys) {
        // Commands::Press dereferences KeyCode's result untested, so its keys must have passed
        // here first.
        if (ti86::KeyCode(key)) continue;
        std::string known;
        for (const std::string &name : ti86::KeyNames())
            known += " " + name;
        return what + " '" + key + "' is no key; the keys:" + known + ", and 0xNN for any code";
    }
    return "";
}

std::string CheckRun(const Request &r) {
    if (r.words.size() != 1) return "run takes one NAME";
    const std::string &name = r.words[0];
    // The empty test must come before name[0]; the uint8_t casts keep a negative char out of
    // isalpha and isalnum, where it is undefined. "A1" passes, "1A" does not.
    bool typed =
        !name.empty() && name.size() <= 8 && std::isalpha(uint8_t(name[0])) &&
        std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(uint8_t(c)); });
    return typed ? ""
                 : "run: '" + name +
                       "' is no program name (a letter, then up to 7 letters and digits)";
}

std::string CheckView(const Request &r) {
    if (r.words.empty()) return "view needs at least one FILE";
    return r.csv && !r.png.empty() ? "view takes --csv or --png, not both" : "";
}

} // namespace apps
