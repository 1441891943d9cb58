// tarvik-ti86 [--folder DIR] [--faults LIST] [--bit-us N]: the virtual TI-86 on its own, at the
// far end of a GrayLink. It opens a pseudo-terminal, prints its path and answers there until
// SIGINT or SIGTERM; the other side may close and open it again as often as it likes.
#include "apps/ti86-pty/pty_ti86.h"
#include "pc/clock.h"
#include "ti86/calculator.h"
#include "wiring/calc_faults.h"
#include "wiring/settings.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

volatile std::sig_atomic_t stopping = 0;

void Stop(int) {
    stopping = 1;
}

// Without SA_RESTART, so the wait in progress ends at once.
void CatchStops() {
    struct sigaction action {};
    action.sa_handler = Stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// As the built-in calculator's: TARVIK_CALC_DIR and TARVIK_CALC_FAULTS unless named.
struct Options {
    explicit Options(const wiring::Settings &settings)
        : folder(settings.calcFolder), faults(settings.calcFaults) {}

    std::string folder, faults;
    uint32_t bitMicros = ti86::Calculator::RealBitMicros;
};

bool Parse(int argc, char **argv, Options &options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i], value = argv[i + 1];
        char *end = nullptr;
        if (name == "--folder") {
            options.folder = value;
        } else if (name == "--faults") {
            options.faults = value;
        } else if (name == "--bit-us") {
            unsigned long micros = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end || micros > UINT32_MAX) return false;
            options.bitMicros = uint32_t(micros);
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

} // namespace

int main(int argc, char **argv) {
    Options options(wiring::ReadSettings());
    if (!Parse(argc, argv, options)) {
        std::cerr << "usage: tarvik-ti86 [--folder DIR] [--faults LIST] [--bit-us N]\n";
        return 2;
    }
    ti86::Calculator calc(options.folder);
    calc.SetBitMicros(options.bitMicros);
    calc.SetFaults(wiring::ParseFaults(options.faults, std::cerr));
    pc::RealClock clock;
    apps::PtyTi86 pty(clock, calc);
    if (pty.Path().empty()) {
        std::cerr << "tarvik-ti86: cannot open a pseudo-terminal: " << std::strerror(errno) << '\n';
        return 1;
    }
    CatchStops();
    std::cout << pty.Path() << std::endl;
    while (!stopping)
        pty.Serve(10'000);
    return 0;
}
