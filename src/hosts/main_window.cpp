// tarvik: the program in a window.
#include "hosts/links.h"
#include "hosts/program_path.h"
#include "hosts/sdl_host.h"
#include "shell/main.h"

#include <iostream>

int main(int, char **) {
    std::string error;
    std::unique_ptr<hosts::SdlHost> host = hosts::SdlHost::Open(error);
    if (!host) {
        std::cerr << "tarvik: cannot open the window: " << error << '\n';
        return 1;
    }
    pc::RealClock clock;
    pc::Machine machine(clock, *host);
    hosts::WireLinks(machine, false);
    TarvikMain(hosts::ProgramPath().c_str());
    return 0;
}
