// tarvik: the program in a window; with arguments, the commands.
#include "shell/main.h"
#include "apps/commands/commands.h"
#include "apps/commands/signals.h"
#include "apps/window/sdl_host.h"
#include "pc/wire_trace.h"
#include "wiring/links.h"
#include "wiring/program_path.h"

#include <iostream>

namespace {

// tarvik --trace FILE, with nothing else, is the window writing a wire trace.
bool WindowWithTrace(int argc, char **argv, std::string &trace) {
    std::string first = argc > 1 ? argv[1] : "";
    if (argc == 3 && first == "--trace") return trace = argv[2], true;
    if (argc == 2 && first.starts_with("--trace=")) return trace = first.substr(8), true;
    return false;
}

} // namespace

int main(int argc, char **argv) {
    wiring::Settings settings = wiring::ReadSettings();
    std::string startPath = wiring::StartPath(wiring::ProgramPath(), settings.configHome);
    if (argc > 1 && !WindowWithTrace(argc, argv, settings.trace)) {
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
    std::unique_ptr<pc::WireTrace> trace;
    if (!settings.trace.empty() && !(trace = pc::WireTrace::Open(settings.trace, clock, error))) {
        std::cerr << "tarvik: " << settings.trace << ": cannot write the trace: " << error << '\n';
        return 1;
    }
    pc::Machine machine(clock, *host);
    if (!wiring::WireLinks(machine, wiring::Pace::RealCalculator, settings)) return 1;
    TarvikMain(startPath.c_str());
    return 0;
}
