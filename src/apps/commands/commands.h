#pragma once
// tarvik with arguments: the calculator from a shell. The commands run the program's own
// conversations on a PC that shows nothing, so they go over the same cables and fail the same
// ways as the window.
#include "wiring/settings.h"

#include <string>

namespace apps {

// Runs the command in argv (argv[0] is the executable, startPath what the program is started
// with, settings the environment's as the program started) and returns the exit status: 0 all
// done, 1 something failed, 2 a usage error.
int RunCommand(int argc, char **argv, const std::string &startPath,
               const wiring::Settings &settings);

} // namespace apps
