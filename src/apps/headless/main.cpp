// tarvik-headless: runs the program from a script of input events on a virtual clock, writing
// the screen dumps the script asks for into OUTDIR, where it also keeps its own tarvik.ini.
#include "shell/main.h"
#include "apps/headless/headless_host.h"
#include "apps/png/png.h"
#include "pc/wire_trace.h"
#include "wiring/links.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <getopt.h>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char Usage[] = "usage: tarvik-headless [--ini FILE] [--trace FILE] SCRIPT [OUTDIR]\n";

// The events and key names told here repeat what AddLine and the key tables accept, so a change to
// one needs the other.
constexpr char Help[] =
    "Runs Tarvik from SCRIPT, a list of input events, on a virtual clock, and dumps its screen\n"
    "into OUTDIR (default: the current folder; made when missing). The program's tarvik.ini is\n"
    "OUTDIR/tarvik.ini, or FILE with --ini FILE. The port wiring is the window's (TARVIK_LINK).\n"
    "With --trace FILE (or TARVIK_TRACE=FILE) it writes the wire trace into FILE: a line for\n"
    "each packet and each event of the link, its times those of the virtual clock.\n"
    "\n"
    "One event per line; blank lines and lines starting with # are skipped. Positions are\n"
    "pixels of the 640x350 screen; a text cell (column c, row r, from 1) is 8 by 14 pixels.\n"
    "  move X Y              the pointer to X, Y\n"
    "  click X Y             move there, then press and release the left button\n"
    "  press BUTTON          BUTTON is left, right or middle\n"
    "  release BUTTON\n"
    "  ctrl down|up          hold Ctrl, let it go\n"
    "  wait TICKS            let that many BIOS clock ticks go by (18.2 a second)\n"
    "  key NAME              enter, esc, backspace, tab, space, delete, insert, home, end,\n"
    "                        pgup, pgdn, up, down, left, right, f1 .. f10\n"
    "  key TEXT              any other text, typed as it stands\n"
    "  dump NAME             the screen as NAME.txt (text grid, then attributes) and NAME.png\n"
    "Events come 60 ms apart. Once the script is played, Esc follows until the program ends.\n"
    "\n"
    "Exit status: 0 done; 1 a dump or OUTDIR could not be written, or SCRIPT read; 2 a usage\n"
    "error or a script line not understood.\n";

// Keys sent as a character code. Space needs a name because AddLine skips the blanks before a
// key's text, so a lone blank could not be written.
const std::map<std::string, uint8_t> CharacterKeys = {
    {"enter", 13}, {"esc", 27}, {"backspace", 8}, {"tab", 9}, {"space", ' '},
};

// Keys with no character code, sent by scan code. F1 to F10 are not listed, as AddKey works them
// out.
const std::map<std::string, uint8_t> ExtendedKeys = {
    {"delete", pc::scan::Delete}, {"insert", pc::scan::Insert}, {"home", pc::scan::Home},
    {"end", pc::scan::End},       {"pgup", pc::scan::PageUp},   {"pgdn", pc::scan::PageDown},
    {"up", pc::scan::Up},         {"down", pc::scan::Down},     {"left", pc::scan::Left},
    {"right", pc::scan::Right},
};

const std::map<std::string, int> Buttons = {
    {"left", apps::HeadlessHost::Left},
    {"right", apps::HeadlessHost::Right},
    {"middle", apps::HeadlessHost::Middle},
};

// Names are tried before plain text, so "up" is the arrow key and not the letters u and p. Case
// counts: "Up" is typed as two letters.
void AddKey(apps::HeadlessHost &host, const std::string &name) {
    if (auto hit = CharacterKeys.find(name); hit != CharacterKeys.end())
        return host.Key(hit->second);
    if (auto hit = ExtendedKeys.find(name); hit != ExtendedKeys.end())
        return host.ExtendedKey(hit->second);
    int f = 0;
    char after = 0;
    // A result of 1 means a number with nothing after it. "f5" gives F1 + 4; "f5x" gives 2 and
    // "f11" is out of range, so both are typed as text.
    if (std::sscanf(name.c_str(), "f%d%c", &f, &after) == 1 && f >= 1 && f <= 10)
        return host.ExtendedKey(static_cast<uint8_t>(pc::scan::F1 + f - 1));
    for (char c : name)
        host.Key(static_cast<uint8_t>(c));
}

// The script's dumps, and whether each could be written.
class Dumps {
  public:
    explicit Dumps(fs::path folder) : folder_(std::move(folder)) {}

    // Only queues the dump; the screen is captured when the script reaches this point. The name is
    // copied but this object is held by pointer, so it must live until the script has been played.
    void Add(apps::HeadlessHost &host, const std::string &name) {
        host.Then([this, name] { Write(folder_ / name); });
    }
    bool AllWritten() const { return allWritten_; }

  private:
    void Write(const fs::path &base) {
        std::string text = base.string() + ".txt", png = base.string() + ".png";
        // Cleared so that an old error is not reported as the reason, as a stream may fail without
        // setting errno.
        errno = 0;
        std::ofstream out(text);
        out << apps::TextDump(pc::Pc().screen) << '\n' << apps::AttrDump(pc::Pc().screen);
        // Closed before the test, because buffered text may reach the disk only now and a full
        // disk would show here.
        out.close();
        if (!out) Fail(text, errno);
        errno = 0;
        // Tried even when the text file failed, so one bad file does not cost the other.
        if (!apps::WritePng(pc::Pc().screen, png)) Fail(png, errno);
    }

    void Fail(const std::string &file, int error) {
        std::cerr << "tarvik-headless: cannot write " << file;
        if (error) std::cerr << ": " << std::strerror(error);
        std::cerr << '\n';
        // Never set back, so one failed file is enough to make main return 1.
        allWritten_ = false;
    }

    fs::path folder_;
    bool allWritten_ = true;
};

// Whether the words of in are all taken.
bool AtEnd(std::istringstream &in) {
    std::string more;
    // Takes a word from the stream when there is one, so it has to be the last test on a line.
    // Blanks at the end of the line do no harm.
    return !(in >> more);
}

// Adds one line of the script; false when it is not understood.
bool AddLine(apps::HeadlessHost &host, Dumps &dumps, const std::string &line) {
    std::istringstream in(line);
    std::string verb, word;
    int x = 0, y = 0;
    in >> verb;
    // Leading blanks are already skipped, so an indented # also starts a comment.
    if (verb.empty() || verb[0] == '#') return true;
    if (verb == "key") {
        // The rest of the line is taken with its inner and trailing blanks: "key a b" types three
        // characters, and "key enter" with a blank after it no longer matches the name. A key with
        // nothing after it is refused.
        if (!(in >> std::ws) || !std::getline(in, word)) return false;
        AddKey(host, word);
        return true;
    }
    // Each branch tests its whole line before it queues anything, so a refused line adds no
    // events. A test that fails has used up words, but the verb keeps the other branches from
    // matching.
    if ((verb == "move" || verb == "click") && in >> x >> y && AtEnd(in)) {
        host.Move(x, y);
        if (verb == "click") {
            host.Press(apps::HeadlessHost::Left);
            host.Release(apps::HeadlessHost::Left);
        }
    } else if ((verb == "press" || verb == "release") && in >> word && Buttons.count(word) &&
               AtEnd(in)) {
        if (verb == "press")
            host.Press(Buttons.at(word));
        else
            host.Release(Buttons.at(word));
    } else if (verb == "ctrl" && in >> word && (word == "down" || word == "up") && AtEnd(in)) {
        if (word == "down")
            host.CtrlDown();
        else
            host.CtrlUp();
    } else if (verb == "wait" && in >> x && x >= 0 && AtEnd(in)) {
        // Read as a signed number, so that "wait -1" is refused instead of becoming a huge count.
        host.Wait(static_cast<unsigned>(x));
    } else if (verb == "dump" && in >> word && AtEnd(in)) {
        dumps.Add(host, word);
    } else {
        return false;
    }
    return true;
}

// Reads the script into the host; the exit status when it cannot be played.
int ReadScript(const char *path, apps::HeadlessHost &host, Dumps &dumps) {
    std::ifstream script(path);
    if (!script) {
        std::cerr << "tarvik-headless: cannot read " << path << ": " << std::strerror(errno)
                  << '\n';
        return 1;
    }
    std::string line;
    // Blank and comment lines count too, so the number matches what an editor shows.
    for (int number = 1; std::getline(script, line); ++number) {
        if (!AddLine(host, dumps, line)) {
            std::cerr << path << ":" << number << ": not understood: " << line
                      << " (tarvik-headless --help lists the events)\n";
            // Reading stops at the first bad line. Events from earlier lines are already queued,
            // but main returns before they are played.
            return 2;
        }
    }
    return 0;
}

struct Arguments {
    const char *script = nullptr;
    fs::path outDir = ".";
    fs::path ini;   // empty: OUTDIR/tarvik.ini
    fs::path trace; // empty: TARVIK_TRACE's
};

// The arguments; the exit status when the program is not to run.
std::optional<int> ParseArguments(int argc, char **argv, Arguments &args) {
    // The letters are only the values getopt_long returns; the empty short option string means
    // that -h is not accepted for --help.
    static const option Options[] = {
        {"ini", required_argument, nullptr, 'i'},
        {"trace", required_argument, nullptr, 't'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0},
    };
    for (int opt; (opt = getopt_long(argc, argv, "", Options, nullptr)) != -1;) {
        if (opt == 'h') {
            std::cout << Usage << '\n' << Help;
            return 0;
        }
        if (opt == 'v') {
            std::cout << "tarvik-headless " TARVIK_VERSION "\n";
            return 0;
        }
        if (opt == 't') {
            args.trace = optarg;
            continue;
        }
        // What is left besides 'i' is getopt's sign for an option it could not take.
        if (opt != 'i') {
            std::cerr << Usage;
            return 2;
        }
        args.ini = optarg;
    }
    int left = argc - optind;
    if (left < 1 || left > 2) {
        std::cerr << Usage;
        return 2;
    }
    args.script = argv[optind];
    if (left == 2) args.outDir = argv[optind + 1];
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
    Arguments args;
    // An optional, because --help and --version end the program with status 0, which must differ
    // from "go on".
    if (std::optional<int> status = ParseArguments(argc, argv, args)) return *status;
    pc::VirtualClock clock;
    apps::HeadlessHost host(clock);
    // The program moves the working directory as its PC pane moves: every path is made whole now.
    fs::path outDir = fs::absolute(args.outDir);
    Dumps dumps(outDir);
    // Read before the folder is made, so a script that cannot be played leaves no new folder
    // behind.
    if (int status = ReadScript(args.script, host, dumps)) return status;
    std::error_code error;
    // A folder that already exists is no error, and the error_code form reports failure without
    // throwing.
    fs::create_directories(outDir, error);
    if (error) {
        std::cerr << "tarvik-headless: cannot make " << args.outDir.string() << ": "
                  << error.message() << '\n';
        return 1;
    }
    fs::path ini = args.ini.empty() ? outDir / "tarvik.ini" : fs::absolute(args.ini);
    // PATH_MAX counts the closing null, so a path of exactly that many bytes is already too long.
    if (ini.string().size() >= PATH_MAX) {
        std::cerr << "tarvik-headless: " << ini.string() << ": the path is too long\n";
        return 2;
    }
    wiring::Settings settings = wiring::ReadSettings();
    // The option wins over the setting. When both are empty no trace is opened and the pointer
    // stays null.
    std::string tracePath = args.trace.empty() ? settings.trace : fs::absolute(args.trace).string();
    std::string why;
    std::unique_ptr<pc::WireTrace> trace;
    if (!tracePath.empty() && !(trace = pc::WireTrace::Open(tracePath, clock, why))) {
        std::cerr << "tarvik-headless: " << tracePath << ": cannot write the trace: " << why
                  << '\n';
        return 1;
    }
    pc::Machine machine(clock, host);
    if (!wiring::WireLinks(machine, wiring::Pace::Fast, settings)) return 1;
    // Plays the script and writes its dumps before it returns, so AllWritten can be asked only
    // afterwards.
    TarvikMainConfig(ini.c_str());
    return dumps.AllWritten() ? 0 : 1;
}
