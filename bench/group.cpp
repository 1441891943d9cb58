// Getting a 60 KiB group from the virtual TI-86: with the calculator's own bit time the program
// should keep the link as busy as the calculator allows; with no bit time it shows how fast the
// program itself moves data.
#include "bench/support/group_rig.h"
#include "cables/virtual_ti86.h"

#include <benchmark/benchmark.h>

namespace {

void GetGroup(benchmark::State &state, uint32_t bitMicros) {
    auto calculator = [bitMicros](pc::Clock &clock, const std::filesystem::path &folder) {
        auto calc = std::make_unique<cables::VirtualTi86>(clock, folder.string());
        for (const ti86::Variable &variable : bench::GroupVariables())
            calc->Put(variable);
        calc->SetBitMicros(bitMicros);
        return calc;
    };
    bench::GroupRig rig(calculator, "virtual TI-86");
    rig.Run(state, bitMicros);
}

void BM_GroupRealTiming(benchmark::State &state) {
    GetGroup(state, cables::VirtualTi86::RealBitMicros);
}
BENCHMARK(BM_GroupRealTiming)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_GroupNoBitTime(benchmark::State &state) {
    GetGroup(state, 0);
}
BENCHMARK(BM_GroupNoBitTime)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
