// Getting a 60 KiB group through a BlackLink whose modem lines lead to the virtual TI-86 at a
// real calculator's bit time: the program should keep the link as busy as the calculator allows,
// though each line change and each read of the lines is a call on the tty. The fake tty's calls
// cost nothing, so what is reported beside the calculator's own time is the host's own share.
#include "cables/blacklink.h"
#include "bench/support/group_rig.h"
#include "cables/virtual_ti86.h"
#include "tests/support/fake_modem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// The calculator and the tty its cable hangs on: made before the BlackLink, and gone after.
struct FarEnd {
    FarEnd(pc::Clock &clock, const std::filesystem::path &folder) : calc(clock, folder.string()) {
        for (const ti86::Variable &variable : bench::GroupVariables())
            calc.Put(variable);
        calc.SetBitMicros(cables::VirtualTi86::RealBitMicros);
        modem.quiet = true;
    }
    cables::VirtualTi86 calc;
    testsupport::FakeModem modem{&calc};
};

// The calculator, the tty its cable hangs on, and the BlackLink on that tty, as one port.
class CalcOnBlackLink : private FarEnd, public pc::ForwardingPort {
  public:
    CalcOnBlackLink(pc::Clock &clock, const std::filesystem::path &folder)
        : FarEnd(clock, folder), ForwardingPort(cables::OpenBlackLink(modem, "/dev/ttyS0").port) {}
};

void BM_GroupOverBlackLink(benchmark::State &state) {
    bench::GroupRig rig(
        [](pc::Clock &clock, const std::filesystem::path &folder) {
            return std::make_unique<CalcOnBlackLink>(clock, folder);
        },
        "BlackLink /dev/ttyS0");
    rig.Run(state, cables::VirtualTi86::RealBitMicros);
}
BENCHMARK(BM_GroupOverBlackLink)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
