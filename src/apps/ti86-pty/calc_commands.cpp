/*
 * Takes line commands from a file descriptor and carries them out on a calculator, reporting
 * mistakes to errors_. Read collects bytes in pending_ and hands each complete line to Run.
 */
#include "apps/ti86-pty/calc_commands.h"

#include <sstream>
#include <unistd.h>
#include <vector>

namespace apps {

CalcCommands::CalcCommands(int fd, ti86::Calculator &calc, std::ostream &errors)
    : fd_(fd), calc_(calc), errors_(errors) {}

void CalcCommands::Read() {
    char bytes[4096];
    ssize_t got = read(fd_, bytes, sizeof bytes);
    // End of input and a read error are treated alike: fd_ becomes -1 and an unfinished line is
    // dropped.
    if (got <= 0) {
        fd_ = -1;
        pending_.clear();
        return;
    }
    pending_.append(bytes, size_t(got));
    // One read may bring several lines or part of one: "backup\nsend A" runs backup and keeps
    // "send A" until its newline comes.
    for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        Run(line);
    }
}

void CalcCommands::Run(const std::string &line) {
    std::istringstream words(line);
    std::string command;
    if (!(words >> command)) return; // a blank line
    std::vector<std::string> names;
    for (std::string name; words >> name;)
        names.push_back(name);
    if (command == "send" && !names.empty()) {
        // Every name is checked before anything is sent, so one unknown name stops the whole
        // command.
        for (const std::string &name : names)
            if (!calc_.memory().Find(name)) {
                errors_ << "tarvik-ti86: no such variable: " << name << std::endl;
                return;
            }
        calc_.SendVariables(names);
        return;
    }
    if (command == "backup" && names.empty()) {
        calc_.SendBackup();
        return;
    }
    if (command == "refuse" && names.empty()) {
        calc_.RefuseNextRestore();
        return;
    }
    errors_ << "tarvik-ti86: not a command: " << line << " (send NAME..., backup, refuse)"
            << std::endl;
}

void PrintEvents(ti86::Calculator &calc, std::ostream &out) {
    for (const std::string &event : calc.TakeEvents())
        out << event << std::endl;
}

} // namespace apps
