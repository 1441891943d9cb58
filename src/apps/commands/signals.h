#pragma once
// What must still be put right when a signal ends the program.

namespace apps {

// Ends the program on SIGINT, SIGTERM and SIGHUP as their default would, after each cleanup
// has run; a signal something else already handles (the window's library closes the window
// on SIGINT and SIGTERM) or that is ignored is left to it.
void CleanUpOnSignals();

} // namespace apps
