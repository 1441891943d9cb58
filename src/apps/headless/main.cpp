// tarvik-headless SCRIPT [OUTDIR]: runs the program from a script of input events on a virtual
// clock, writing the screen dumps the script asks for into OUTDIR (default: the current one).
//
// One event per line; blank lines and lines starting with # are skipped:
//   move X Y | click X Y | press left|right | release left|right | ctrl down|up | wait TICKS
//   key TEXT (typed as it stands) or key enter|esc|backspace|tab|space|delete|insert|home|end|
//       pgup|pgdn|up|down|left|right|f1..f10
//   dump NAME (NAME.txt: text grid and attributes; NAME.png: the frame)
#include "shell/main.h"
#include "apps/headless/headless_host.h"
#include "apps/png/png.h"
#include "wiring/links.h"
#include "wiring/program_path.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

const std::map<std::string, uint8_t> CharacterKeys = {
    {"enter", 13}, {"esc", 27}, {"backspace", 8}, {"tab", 9}, {"space", ' '},
};

const std::map<std::string, uint8_t> ExtendedKeys = {
    {"delete", pc::scan::Delete}, {"insert", pc::scan::Insert}, {"home", pc::scan::Home},
    {"end", pc::scan::End},       {"pgup", pc::scan::PageUp},   {"pgdn", pc::scan::PageDown},
    {"up", pc::scan::Up},         {"down", pc::scan::Down},     {"left", pc::scan::Left},
    {"right", pc::scan::Right},
};

void AddKey(apps::HeadlessHost &host, const std::string &name) {
    if (auto hit = CharacterKeys.find(name); hit != CharacterKeys.end())
        return host.Key(hit->second);
    if (auto hit = ExtendedKeys.find(name); hit != ExtendedKeys.end())
        return host.ExtendedKey(hit->second);
    int f = 0;
    if (std::sscanf(name.c_str(), "f%d", &f) == 1 && f >= 1 && f <= 10)
        return host.ExtendedKey(static_cast<uint8_t>(pc::scan::F1 + f - 1));
    for (char c : name)
        host.Key(static_cast<uint8_t>(c));
}

void AddDump(apps::HeadlessHost &host, const std::filesystem::path &base) {
    host.Then([base] {
        std::ofstream text(base.string() + ".txt");
        text << apps::TextDump(pc::Pc().screen) << '\n' << apps::AttrDump(pc::Pc().screen);
        if (!text || !apps::WritePng(pc::Pc().screen, base.string() + ".png"))
            std::cerr << "tarvik-headless: cannot write " << base.string() << ".*\n";
    });
}

int Button(const std::string &name) {
    return name == "right" ? apps::HeadlessHost::Right : apps::HeadlessHost::Left;
}

// Adds one line of the script; false when it is not understood.
bool AddLine(apps::HeadlessHost &host, const std::string &line,
             const std::filesystem::path &outDir) {
    std::istringstream in(line);
    std::string verb, word;
    int x = 0, y = 0;
    in >> verb;
    if (verb.empty() || verb[0] == '#') return true;
    if ((verb == "move" || verb == "click") && in >> x >> y) {
        host.Move(x, y);
        if (verb == "click") {
            host.Press(apps::HeadlessHost::Left);
            host.Release(apps::HeadlessHost::Left);
        }
    } else if (verb == "press" && in >> word) {
        host.Press(Button(word));
    } else if (verb == "release" && in >> word) {
        host.Release(Button(word));
    } else if (verb == "ctrl" && in >> word && word == "down") {
        host.CtrlDown();
    } else if (verb == "ctrl" && word == "up") {
        host.CtrlUp();
    } else if (verb == "wait" && in >> x && x >= 0) {
        host.Wait(static_cast<unsigned>(x));
    } else if (verb == "key" && in >> std::ws && std::getline(in, word) && !word.empty()) {
        AddKey(host, word);
    } else if (verb == "dump" && in >> word) {
        AddDump(host, outDir / word);
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: tarvik-headless SCRIPT [OUTDIR]\n";
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script) {
        std::cerr << "tarvik-headless: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::filesystem::path outDir = argc == 3 ? argv[2] : ".";
    pc::VirtualClock clock;
    apps::HeadlessHost host(clock);
    std::string line;
    for (int number = 1; std::getline(script, line); ++number) {
        if (!AddLine(host, line, outDir)) {
            std::cerr << argv[1] << ":" << number << ": not understood: " << line << '\n';
            return 1;
        }
    }
    pc::Machine machine(clock, host);
    wiring::Settings settings = wiring::ReadSettings();
    wiring::WireLinks(machine, wiring::Pace::Fast, settings);
    TarvikMain(wiring::StartPath(wiring::ProgramPath(), settings.configHome).c_str());
    return 0;
}
