// tarvik-ti86 [--folder DIR] [--faults LIST] [--bit-us N] [--trace FILE]: the virtual TI-86 on its
// own, at the far end of a GrayLink. It opens a pseudo-terminal, prints its path and answers there
// until SIGINT or SIGTERM; the other side may close and open it again as often as it likes. Its
// user's commands come on standard input and its events go to standard output (calc_commands.h).
#include "apps/ti86-pty/calc_commands.h"
#include "apps/ti86-pty/pty_ti86.h"
#include "pc/clock.h"
#include "pc/wire_trace.h"
#include "ti86/calculator.h"
#include "wiring/calc_faults.h"
#include "wiring/settings.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iostream>
#include <string>
#include <unistd.h>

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
    // Nobody reading its events is no reason to stop.
    signal(SIGPIPE, SIG_IGN);
}

// As the built-in calculator's: TARVIK_CALC_DIR and TARVIK_CALC_FAULTS unless named.
struct Options {
    explicit Options(const wiring::Settings &settings)
        : folder(settings.calcFolder), faults(settings.calcFaults), trace(settings.trace) {}

    std::string folder, faults, trace;
    uint32_t bitMicros = ti86::Calculator::RealBitMicros;
    bool help = false, version = false;
};

constexpr const char *Usage =
    "usage: tarvik-ti86 [--folder DIR] [--faults LIST] [--bit-us N] [--trace FILE]\n";

constexpr const char *Help =
    R"(The virtual TI-86 at the far end of a GrayLink: it opens a pseudo-terminal, prints its path
and answers there, as a calculator behind a GrayLink does, until Ctrl-C or SIGTERM.
  --folder DIR   where it keeps its memory, one file a variable (default: TARVIK_CALC_DIR, or
                 tarvik/ti86 under $XDG_DATA_HOME or ~/.local/share); a new folder gets samples
  --faults LIST  how it misbehaves, in the words of TARVIK_CALC_FAULTS (default: that
                 variable): absent, silent-after=N, wrong-id=K, corrupt=K, garble=K,
                 free=N, bit-us=N
  --bit-us N     the microseconds a bit takes on its wire (default: a real TI-86's 60)
  --trace FILE   a line into FILE for each packet on its wire and each event of its link, as
                 it happens (default: TARVIK_TRACE; none when unset)
  --help         this text
  --version      the version
)";

enum Value : int {
    FolderOption = 256,
    FaultsOption,
    BitOption,
    TraceOption,
    HelpOption,
    VersionOption
};

constexpr option LongOptions[] = {
    {"folder", required_argument, nullptr, FolderOption},
    {"faults", required_argument, nullptr, FaultsOption},
    {"bit-us", required_argument, nullptr, BitOption},
    {"trace", required_argument, nullptr, TraceOption},
    {"help", no_argument, nullptr, HelpOption},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
};

// What getopt could not take (got is what it returned), from where it stopped.
std::string Unknown(int got, int argc, char **argv) {
    std::string word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    std::string name = word.substr(0, word.find('='));
    if (got == ':') return name + " needs a value";
    if (optopt >= FolderOption) return name + " takes no value";
    if (optopt != 0) return std::string("no option -") + char(optopt);
    return "no option " + name;
}

// Why the arguments cannot be run, or nothing.
std::string Parse(int argc, char **argv, Options &options) {
    opterr = 0;
    // The leading ':' tells a missing value from an unknown option.
    for (int got; (got = getopt_long(argc, argv, ":", LongOptions, nullptr)) != -1;) {
        switch (got) {
        case FolderOption:
            options.folder = optarg;
            break;
        case FaultsOption:
            options.faults = optarg;
            break;
        case BitOption: {
            char *end = nullptr;
            errno = 0;
            unsigned long micros = std::strtoul(optarg, &end, 10);
            if (!std::isdigit(uint8_t(*optarg)) || *end || errno || micros > UINT32_MAX)
                return "--bit-us takes a whole number of microseconds, not \"" +
                       std::string(optarg) + "\"";
            options.bitMicros = uint32_t(micros);
            break;
        }
        case TraceOption:
            options.trace = optarg;
            break;
        case HelpOption:
            options.help = true;
            break;
        case VersionOption:
            options.version = true;
            break;
        default:
            return Unknown(got, argc, argv);
        }
    }
    if (optind < argc) return "takes no argument \"" + std::string(argv[optind]) + "\"";
    return "";
}

// What the user should know about the memory before it is used.
void TellAboutMemory(const ti86::Memory &memory) {
    if (!memory.Problem().empty())
        std::cerr << "tarvik-ti86: its memory will not be kept: " << memory.Problem()
                  << "; what it is sent is gone when it ends\n";
    for (const std::string &file : memory.Skipped())
        std::cerr << "tarvik-ti86: leaves out " << file << '\n';
}

} // namespace

int main(int argc, char **argv) {
    Options options(wiring::ReadSettings());
    if (std::string problem = Parse(argc, argv, options); !problem.empty()) {
        std::cerr << "tarvik-ti86: " << problem << '\n'
                  << Usage << "Try 'tarvik-ti86 --help' for more.\n";
        return 2;
    }
    if (options.help) return std::cout << Usage << Help, 0;
    if (options.version) return std::cout << "tarvik-ti86 " TARVIK_VERSION "\n", 0;
    // Before the folder is seeded: a stop asked for meanwhile still ends it as a stop.
    CatchStops();
    ti86::Calculator calc(options.folder);
    TellAboutMemory(calc.memory());
    calc.SetBitMicros(options.bitMicros);
    calc.SetFaults(wiring::ParseFaults(options.faults, std::cerr, "tarvik-ti86"));
    pc::RealClock clock;
    std::string why;
    std::unique_ptr<pc::WireTrace> trace;
    if (!options.trace.empty() && !(trace = pc::WireTrace::Open(options.trace, clock, why))) {
        std::cerr << "tarvik-ti86: " << options.trace << ": cannot write the trace: " << why
                  << '\n';
        return 1;
    }
    apps::PtyTi86 pty(clock, calc);
    if (pty.Path().empty()) {
        std::cerr << "tarvik-ti86: cannot open a pseudo-terminal: " << std::strerror(errno) << '\n';
        return 1;
    }
    if (trace) trace->Event("open pty=" + pty.Path());
    std::cout << pty.Path() << std::endl;
    apps::CalcCommands commands(STDIN_FILENO, calc, std::cerr);
    while (!stopping) {
        if (pty.Serve(10'000, commands.Fd())) commands.Read();
        apps::PrintEvents(calc, std::cout);
    }
    return 0;
}
