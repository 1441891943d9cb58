// Getting a 60 KiB group through a SilverLink: the program's bits go to the calculator's end of
// the wire in the byte-cable port, whole bytes over the USB transport to a fake SilverLink whose
// calculator takes a real calculator's bit time for each bit. The program should keep the link
// as busy as the calculator allows; what the batching, the read polls and the turns cost beyond
// the calculator's own time is reported per turn: with a bus that moves a transfer at once, and
// with a full-speed bus's 1 ms frames. Its CPU per KiB is set against what a client that only
// moves bytes spends on the same cable.
#include "cables/silverlink.h"
#include "bench/support/group_rig.h"
#include "bench/support/line_need.h"
#include "cables/byte_cable.h"
#include "cables/virtual_ti86.h"
#include "tests/support/fake_silverlink.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int Screens = 20; // for the line's own need: some 10 s

// The fake SilverLink on its bus: made before the port over it, and gone after.
struct FarEnd {
    FarEnd(pc::Clock &clock, const std::filesystem::path &folder, uint32_t frameMicros)
        : fake(clock, folder, cables::VirtualTi86::RealBitMicros) {
        fake.frameMicros = frameMicros;
        for (const ti86::Variable &variable : bench::GroupVariables())
            fake.memory().Store(variable);
        usb.devices["1-4"] = &fake;
    }
    testsupport::FakeSilverLink fake;
    testsupport::FakeUsb usb;
};

std::unique_ptr<cables::ByteTransport> SilverLinkTo(FarEnd &end) {
    std::unique_ptr<cables::ByteTransport> link = cables::OpenSilverLink(end.usb, 1).port;
    if (!link) std::abort();
    return link;
}

// The calculator behind its SilverLink, and the byte-cable port over that, as one port.
class CalcOnSilverLink : private FarEnd, public pc::ForwardingPort {
  public:
    CalcOnSilverLink(pc::Clock &clock, const std::filesystem::path &folder, uint32_t frameMicros)
        : FarEnd(clock, folder, frameMicros),
          ForwardingPort(
              std::make_unique<cables::ByteCablePort>(clock, SilverLinkTo(*this), false)) {}
};

void BM_GroupOverSilverLink(benchmark::State &state) {
    auto frameMicros = uint32_t(state.range(0));
    bench::GroupRig rig(
        [frameMicros](pc::Clock &clock, const std::filesystem::path &folder) {
            return std::make_unique<CalcOnSilverLink>(clock, folder, frameMicros);
        },
        "SilverLink (USB 1-4)");
    rig.Run(state, cables::VirtualTi86::RealBitMicros);
    testsupport::TempDir dir;
    pc::RealClock clock;
    FarEnd end(clock, dir.Path(), frameMicros);
    bench::CompareWithLineNeed(state, *SilverLinkTo(end), Screens);
}
BENCHMARK(BM_GroupOverSilverLink)
    ->ArgName("frame_us")
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
