// What the wire trace costs: getting the 60 KiB group from the virtual TI-86 with no bit time,
// where the program's own work is all the time there is, without a trace and with one written
// into a file. Without one, each byte costs one look for a trace that is not there.
#include "bench/support/group_rig.h"
#include "cables/virtual_ti86.h"
#include "pc/wire_trace.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void GetGroup(benchmark::State &state, bool traced) {
    auto calculator = [](pc::Clock &clock, const std::filesystem::path &folder) {
        auto calc = std::make_unique<cables::VirtualTi86>(clock, folder.string());
        for (const ti86::Variable &variable : bench::GroupVariables())
            calc->Put(variable);
        calc->SetBitMicros(0);
        return calc;
    };
    bench::GroupRig rig(calculator, "virtual TI-86");
    pc::RealClock clock;
    std::filesystem::path file = std::filesystem::temp_directory_path() / "tarvik-bench.trace";
    std::string error;
    std::unique_ptr<pc::WireTrace> trace;
    if (traced && !(trace = pc::WireTrace::Open(file.string(), clock, error)))
        return state.SkipWithError(error.c_str());
    rig.Run(state, 0);
    trace.reset();
    std::filesystem::remove(file);
}

void BM_GroupUntraced(benchmark::State &state) {
    GetGroup(state, false);
}
BENCHMARK(BM_GroupUntraced)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GroupTraced(benchmark::State &state) {
    GetGroup(state, true);
}
BENCHMARK(BM_GroupTraced)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
