#pragma once
// Tarvik as its own process at a GrayLink's end, its far side tarvik-ti86 across a pty, timed:
// from the command line, or from the window with the headless runner making a user's clicks.
#include "tests/support/program_run.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

enum class Front { CommandLine, Window };

// Calls start once what a program wrote on standard error says that tarvik receive waits for
// the calculator, as its user starts the send on the calculator then: the line is tarvik's by
// then, and what came before it was flushed.
std::function<void(const std::string &)> StartWhenWaiting(std::function<void()> start);

// A window whose notice tells of a failure at the end ends with status 1, the notice its error.
struct TimedRun {
    ProgramRun run;
    double seconds = 0; // from its start to its end
};

class GrayLinkRun {
  public:
    // tarvik (the executable's path) with a GrayLink on tty at baud on LPT1.
    GrayLinkRun(std::string tarvik, std::string tty, unsigned baud);

    // Sends file, a variable, group or backup file in folder (a backup is restored, as its user
    // agrees on the calculator); the window sends all that folder holds.
    TimedRun Send(Front front, const std::filesystem::path &folder, const std::string &file) const;
    // Gets every variable the calculator holds into folder.
    TimedRun GetAll(Front front, const std::filesystem::path &folder) const;
    // From the command line: what the calculator sends lands in folder as file; its user starts
    // the send (start) once tarvik says it waits for it.
    TimedRun Receive(const std::filesystem::path &folder, const std::string &file,
                     const std::function<void()> &start) const;

  private:
    TimedRun Run(Front front, const std::filesystem::path &folder, std::vector<std::string> args,
                 const std::string &script,
                 std::function<void(const std::string &)> watchErr = {}) const;

    std::string tarvik_, link_;
};

} // namespace testsupport
