// Getting a 60 KiB group through a GrayLink: the program's bits go to the calculator's end of
// the wire in the byte-cable port, whole bytes over a pseudo-terminal at 9600 baud (and at a
// clone's 115200) to tarvik-ti86 at a real calculator's bit time. At 9600 the serial line, 960
// bytes a second, is the slowest stretch, at 115200 the calculator; the program should keep it
// nearly as busy, and what the turns cost beyond its own time is reported per turn. While it
// waits for the calculator it should sleep: its CPU per KiB is set against what a client that
// only moves bytes spends on the same line.
#include "cables/graylink.h"
#include "bench/support/group_rig.h"
#include "bench/support/line_need.h"
#include "cables/byte_cable.h"
#include "cables/virtual_ti86.h"
#include "tests/support/far_ti86.h"
#include "tests/support/temp_dir.h"
#include "ti86/memory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int Screens = 20; // for the line's own need: some 20 s at 9600 baud

// The time of one of the link's bits on the slower stretch: the line, where ten serial bits carry
// eight of the link's, or the calculator.
double SlowerBitMicros(unsigned baud) {
    return std::max(1e6 * 10 / baud / 8, double(cables::VirtualTi86::RealBitMicros));
}

std::string Filled(const std::filesystem::path &folder) {
    ti86::Memory memory(folder);
    for (const ti86::Variable &variable : bench::GroupVariables())
        memory.Store(variable);
    return folder.string();
}

// tarvik-ti86 behind its pseudo-terminal: made before the port over it, and gone after.
struct FarEnd {
    explicit FarEnd(const std::filesystem::path &folder)
        : far(Filled(folder), "", cables::VirtualTi86::RealBitMicros) {}
    testsupport::FarTi86 far;
};

std::unique_ptr<cables::ByteTransport> GrayLinkTo(const FarEnd &end, unsigned baud) {
    std::unique_ptr<cables::ByteTransport> link = cables::OpenGrayLink(end.far.Path(), baud).port;
    if (!link) std::abort();
    return link;
}

// The calculator across its GrayLink, and the byte-cable port over that, as one port.
class CalcOnGrayLink : private FarEnd, public pc::ForwardingPort {
  public:
    CalcOnGrayLink(pc::Clock &clock, const std::filesystem::path &folder, unsigned baud)
        : FarEnd(folder), ForwardingPort(std::make_unique<cables::ByteCablePort>(
                              clock, GrayLinkTo(*this, baud), false)) {}
};

void BM_GroupOverGrayLink(benchmark::State &state) {
    unsigned baud = unsigned(state.range(0));
    bench::GroupRig rig(
        [baud](pc::Clock &clock, const std::filesystem::path &folder) {
            return std::make_unique<CalcOnGrayLink>(clock, folder, baud);
        },
        "GrayLink");
    rig.Run(state, SlowerBitMicros(baud));
    testsupport::TempDir dir;
    FarEnd end(dir.Path());
    bench::CompareWithLineNeed(state, *GrayLinkTo(end, baud), Screens);
}
BENCHMARK(BM_GroupOverGrayLink)
    ->Arg(9600)
    ->Arg(115200)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
