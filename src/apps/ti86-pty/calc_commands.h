#pragma once
// What tarvik-ti86 takes on standard input and tells on standard output. Commands come one a
// line, as its user would work the calculator:
//   send NAME...   as LINK > SEND with those variables
//   backup         as LINK > SEND BCKUP
//   refuse         its user declines the next restore (otherwise the user agrees to each)
// Each event is one line: "key NAME", "received NAME", "restored", "sent NAME"; of its own sends
// also "skipped NAME" (the PC passed over it) and "not taken NAME (WHY)", where WHY is "no
// answer" (nobody took it up in time), "stopped" (the PC ended the send) or "interrupted".
#include "ti86/calculator.h"

#include <ostream>
#include <string>

namespace apps {

class CalcCommands {
  public:
    // Reads fd; a command it cannot carry out gets one line on errors.
    CalcCommands(int fd, ti86::Calculator &calc, std::ostream &errors);

    // What to wait on for more commands: -1 once the input has ended.
    int Fd() const { return fd_; }
    // Takes what has come (one read, so it never waits) and carries out each whole line.
    void Read();

  private:
    void Run(const std::string &line);

    int fd_;
    ti86::Calculator &calc_;
    std::ostream &errors_;
    std::string pending_; // the start of a line still to come
};

// Prints each event since the last call on a line of its own, at once.
void PrintEvents(ti86::Calculator &calc, std::ostream &out);

} // namespace apps
