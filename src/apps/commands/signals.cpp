#include "apps/commands/signals.h"

#include "apps/commands/results.h"

#include "cables/tty.h"
#include "pc/dos.h"

#include <csignal>

namespace apps {

namespace {

// Each runs inside the signal handler, so each is safe there.
void (*const Cleanups[])() = {
    PrintKeptLine,            // a file that is in place has its line
    pc::RemoveUnfinishedFile, // no hidden half-written file is left behind
    cables::RestoreOpenTtys,  // the cables' ttys as they were found
};

void EndAfterCleanups(int signal) {
    for (void (*cleanup)() : Cleanups)
        cleanup();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void CleanUpOnSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = EndAfterCleanups;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

} // namespace apps
