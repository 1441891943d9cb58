// A byte nobody takes: the program's wait for it until the link times out (TimeDelay, 73 ticks:
// some 4 s) on the real clock, with the built-in calculator made absent, and with a BlackLink
// whose lines have nothing on them. Nothing can change before the time-out's end, so the wait
// should sleep: its CPU as a share of one core.
#include "bench/support/line_need.h"
#include "cables/blacklink.h"
#include "cables/virtual_ti86.h"
#include "console/console.h"
#include "parallel/calc.h"
#include "pc/machine.h"
#include "state/state.h"
#include "tests/support/fake_modem.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

constexpr uint16_t Base = 0x378;

struct Quiet : pc::Host {
    void PumpEvents(bool) override {}
};

using Wiring = std::function<std::unique_ptr<pc::ParallelPort>(pc::Clock &clock)>;

void TimeOut(benchmark::State &state, const Wiring &wiring) {
    pc::RealClock clock;
    Quiet host;
    pc::Machine machine(clock, host);
    machine.ports.Attach(1, Base, wiring(clock), "nobody");
    ResetState();
    Out = Base;
    In = Base + 1;
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        TimedOut = 0;
        auto start = std::chrono::steady_clock::now();
        double cpuStart = bench::CpuSeconds();
        ToCalc(0x06);
        cpu += bench::CpuSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!TimedOut) state.SkipWithError("the byte was taken");
    state.counters["wall_s"] = seconds / double(state.iterations());
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["cpu_pct"] = 100 * cpu / seconds;
    machine.ports.Detach(1);
}

void BM_TimeOutOnTheBuiltInCalculator(benchmark::State &state) {
    testsupport::TempDir dir;
    TimeOut(state, [&dir](pc::Clock &clock) {
        return std::make_unique<cables::VirtualTi86>(clock, dir.Str(),
                                                     cables::VirtualTi86::Faults{.absent = true});
    });
}
BENCHMARK(BM_TimeOutOnTheBuiltInCalculator)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The tty and the BlackLink on it, as one port.
struct EmptyTty {
    EmptyTty() { modem.quiet = true; }
    testsupport::FakeModem modem;
};
class EmptyBlackLink : private EmptyTty, public pc::ForwardingPort {
  public:
    EmptyBlackLink() : ForwardingPort(cables::OpenBlackLink(modem, "/dev/ttyS0").port) {}
};

void BM_TimeOutOverABlackLink(benchmark::State &state) {
    TimeOut(state, [](pc::Clock &) { return std::make_unique<EmptyBlackLink>(); });
}
BENCHMARK(BM_TimeOutOverABlackLink)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
