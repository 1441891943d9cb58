// tarvik: the program in a window; with arguments, the commands.
#include "shell/main.h"
#include "apps/commands/commands.h"
#include "apps/commands/signals.h"
#include "apps/window/sdl_host.h"
#include "wiring/links.h"
#include "wiring/program_path.h"

#include <iostream>

// Any argument selects the command path, which returns before SDL is touched and so needs no
// display; otherwise the window must open before the machine is built on it.
int main(int argc, char **argv) {
    wiring::Settings settings = wiring::ReadSettings();
    std::string startPath = wiring::StartPath(wiring::ProgramPath(), settings.configHome);
    if (argc > 1) {
        apps::CleanUpOnSignals();
        return apps::RunCommand(argc, argv, startPath, settings);
    }
    std::string error;
    std::unique_ptr<apps::SdlHost> host = apps::SdlHost::Open(error);
    if (!host) {
        std::cerr << "tarvik: cannot open the window: " << error << '\n';
        return 1;
    }
    apps::CleanUpOnSignals(); // once the window's own handlers are in place
    pc::RealClock clock;
    // Locals go in reverse order: the machine is destroyed before the clock and the host it was
    // given, and the window closes last.
    pc::Machine machine(clock, *host);
    wiring::WireLinks(machine, wiring::Pace::RealCalculator, settings);
    TarvikMain(startPath.c_str());
    return 0;
}
