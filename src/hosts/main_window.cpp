// tarvik: the program in a window; with arguments, the commands.
#include "hosts/commands.h"
#include "hosts/links.h"
#include "hosts/program_path.h"
#include "hosts/sdl_host.h"
#include "shell/main.h"

#include <iostream>

// Arguments run a command and return its status without opening a window. Otherwise the machine is
// built from clock and host, so both are declared before it and outlive it; the links are wired
// before the program starts.
int main(int argc, char **argv) {
    std::string startPath = hosts::StartPath(hosts::ProgramPath(), hosts::ConfigHome());
    if (argc > 1) return hosts::RunCommand(argc, argv, startPath);
    std::string error;
    std::unique_ptr<hosts::SdlHost> host = hosts::SdlHost::Open(error);
    if (!host) {
        std::cerr << "tarvik: cannot open the window: " << error << '\n';
        return 1;
    }
    pc::RealClock clock;
    pc::Machine machine(clock, *host);
    hosts::WireLinks(machine, false);
    TarvikMain(startPath.c_str());
    return 0;
}
