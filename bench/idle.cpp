// The CPU an idle program costs: the main loop's polls (keyboard, both buttons, the tick count,
// and its look at the port, where the virtual TI-86 stands as on a PC without a printer port)
// for 10 s of real time against the window's host with nothing happening, as a percentage of
// one core. Without a display it runs on SDL's dummy video driver, whose waits poll every
// millisecond and so cost more than a real display's.
#include "apps/window/sdl_host.h"
#include "cables/virtual_ti86.h"
#include "console/console.h"
#include "console/mouse.h"
#include "parallel/calc.h"
#include "pc/clock.h"
#include "pc/machine.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

constexpr double Seconds = 10;

// The main loop's polls, with nothing to find.
unsigned long IdleFor(double seconds) {
    unsigned long passes = 0;
    uint16_t doTime = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (kbhit()) getch();
        if (LeftPressed() && BiosTicks() > doTime) doTime = BiosTicks();
        if (RightPressed()) {
        }
        if (!LinesIdle()) std::abort(); // nobody sends
        if (BiosTicks() > doTime) doTime = 0;
        ++passes;
    }
    return passes;
}

} // namespace

int main() {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::string error;
    std::unique_ptr<apps::SdlHost> host = apps::SdlHost::Open(error);
    if (!host) {
        std::fprintf(stderr, "bench_idle: no window: %s\n", error.c_str());
        return 1;
    }
    pc::RealClock clock;
    pc::Machine machine(clock, *host);
    std::filesystem::path calcDir = std::filesystem::temp_directory_path() / "tarvik-bench-idle";
    machine.ports.Attach(1, 0x378, std::make_unique<cables::VirtualTi86>(clock, calcDir.string()),
                         "virtual TI-86");
    Out = 0x378;
    In = 0x379;
    textmode(16);
    InitMouse();
    ShowMouse();

    // The first second draws the first frame (which may compile the renderer's shaders); the
    // ten after it are the idle program.
    IdleFor(1);
    double cpuStart = CpuSeconds();
    unsigned long passes = IdleFor(Seconds);
    double cpu = CpuSeconds() - cpuStart;
    std::printf("idle main loop: %.2f%% of one core (%.3f s CPU in %.0f s, %lu passes)\n",
                100 * cpu / Seconds, cpu, Seconds, passes);
    machine.ports.Detach(1);
    std::filesystem::remove_all(calcDir);
    return 0;
}
