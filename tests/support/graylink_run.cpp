#include "tests/support/graylink_run.h"

#include "tests/support/main_buttons.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

constexpr int LimitSeconds = 600; // the largest restore at 9600 baud, and room to spare

std::string At(const Area &area) {
    return std::to_string(area.MidX()) + " " + std::to_string(area.MidY());
}

// Characters from the col-th (from 1) of a dump's line, which holds them as UTF-8.
std::string Columns(const std::string &line, size_t col, size_t count) {
    std::string text;
    size_t at = 0;
    for (size_t i = 0; i < line.size(); i++) {
        bool starts = (uint8_t(line[i]) & 0xC0) != 0x80;
        at += starts;
        if (at >= col && at < col + count) text += line[i];
    }
    return text;
}

// The notice in a text dump of the screen (25 lines of 80 characters, then the attributes): the
// words of its two rows between the panes.
std::string NoticeIn(const fs::path &dump) {
    std::ifstream in(dump);
    std::string line, words, word;
    for (int row = 1; row <= 7 && std::getline(in, line); row++)
        if (row >= 6) words += Columns(line, 32, 15) + ' ';
    std::istringstream split(words);
    std::string text;
    while (split >> word)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// Every entry of a list selected: a right click on it inverts its selection.
std::string SelectAll(const Area &list) {
    return "move " + At(list) + "\npress right\nrelease right\n";
}

} // namespace

std::function<void(const std::string &)> StartWhenWaiting(std::function<void()> start) {
    return [start = std::move(start), started = false](const std::string &err) mutable {
        if (started || err.find("for the calculator to send") == std::string::npos) return;
        started = true;
        start();
    };
}

GrayLinkRun::GrayLinkRun(std::string tarvik, std::string tty, unsigned baud)
    : tarvik_(std::move(tarvik)), link_("lpt1=gray:" + tty + "@" + std::to_string(baud)) {}

TimedRun GrayLinkRun::Run(Front front, const fs::path &folder, std::vector<std::string> args,
                          const std::string &script,
                          std::function<void(const std::string &)> watchErr) const {
    std::map<std::string, std::string> env{{"TARVIK_LINK", link_},
                                           {"TARVIK_CALC_FAULTS", ""},
                                           {"XDG_CONFIG_HOME", (folder / ".config").string()}};
    RunOptions options;
    options.limitSeconds = LimitSeconds;
    options.watchErr = std::move(watchErr);
    std::string program = tarvik_;
    // The window's dumps and tarvik.ini beside the folder, not in it.
    fs::path runs = folder.parent_path() / (folder.filename().string() + ".window");
    if (front == Front::Window) {
        fs::create_directories(runs);
        std::ofstream(runs / "script") << script << "dump end\n";
        program = TARVIK_HEADLESS_PROGRAM;
        args = {(runs / "script").string(), runs.string()};
    } else {
        args.insert(args.end(), {"--lpt", "1"});
    }
    auto start = std::chrono::steady_clock::now();
    TimedRun timed{RunProgram(program, args, folder, env, options)};
    timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The window tells of a failure in its notice alone.
    if (front == Front::Window && timed.run.status == 0) {
        std::string notice = NoticeIn(runs / "end.txt");
        if (!notice.empty()) timed.run = {1, 0, timed.run.out, "the window's notice: " + notice};
    }
    return timed;
}

TimedRun GrayLinkRun::Send(Front front, const fs::path &folder, const std::string &file) const {
    bool backup = fs::path(file).extension() == ".86b";
    std::string script = SelectAll(button::LocalList) + "click " + At(button::Send) + "\n";
    // The window's own question, then as long as the window waits for the calculator's user to
    // agree: a key pressed meanwhile would call the restore off.
    if (backup) script += "click " + At(button::Ok) + "\nwait 1100\n";
    return Run(front, folder, {backup ? "restore" : "send", file}, script);
}

TimedRun GrayLinkRun::GetAll(Front front, const fs::path &folder) const {
    std::string script = "click " + At(button::Update) + "\n" + SelectAll(button::RemoteList) +
                         "click " + At(button::Get) + "\n";
    return Run(front, folder, {"get", "--all"}, script);
}

TimedRun GrayLinkRun::Receive(const fs::path &folder, const std::string &file,
                              const std::function<void()> &start) const {
    return Run(Front::CommandLine, folder, {"receive", "-o", file, "--wait", "30"}, "",
               StartWhenWaiting(start));
}

} // namespace testsupport
