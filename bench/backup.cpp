// Receiving a full backup (SEND BCKUP) from the virtual TI-86 with its memory nearly full: with
// the calculator's own bit time, the program should keep the link as busy as the calculator
// allows (of_calc_rate_pct: the time the calculator alone needs for the bits, against the time
// taken); with no bit time it shows how fast the program itself moves a backup.
#include "cables/virtual_ti86.h"
#include "parallel/calc.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "shell/main.h"
#include "state/state.h"
#include "transfer/transfer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int Variables = 9;
constexpr size_t VariableBytes = 10240; // 90 KiB of the calculator's 96

// The PC pulls one line for every bit, whichever way it goes.
class BitCount : public pc::ForwardingPort {
  public:
    using ForwardingPort::ForwardingPort;
    void WriteData(uint8_t value) override {
        bits += value == 1 || value == 2;
        ForwardingPort::WriteData(value);
    }
    uint64_t bits = 0;
};

struct Quiet : pc::Host {
    void PumpEvents(bool) override {}
};

void ReceiveBackup(benchmark::State &state, uint32_t bitMicros) {
    std::string pattern = (fs::temp_directory_path() / "tarvik-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    fs::path dir = pattern;
    pc::RealClock clock;
    Quiet host;
    pc::Machine machine(clock, host);
    auto calc = std::make_unique<cables::VirtualTi86>(clock, (dir / "calc").string());
    while (!calc->Variables().empty()) // the samples it is seeded with
        calc->Remove(calc->Variables().front().name);
    for (int i = 0; i < Variables; i++)
        calc->Put(
            {0x12, "BENCH" + std::to_string(i), std::vector<uint8_t>(VariableBytes, uint8_t(i))});
    calc->SetBitMicros(bitMicros);
    cables::VirtualTi86 *ti86 = calc.get();
    auto counted = std::make_unique<BitCount>(std::move(calc));
    BitCount *port = counted.get();
    machine.ports.Attach(1, 0x378, std::move(counted), "virtual TI-86");
    machine.dos.ChDir(dir.string());
    ResetState();
    Out = 0x378;
    In = 0x379;

    uint64_t bits = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(dir / "backup.86b");
        ti86->SendBackup();
        uint64_t bitsBefore = port->bits;
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        if (AwaitCalc(1000, false) != Waited::Begun || !TakeSent(false))
            state.SkipWithError("the backup did not arrive whole");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bits += port->bits - bitsBefore;
        EndLink(0);
    }
    std::error_code missing;
    double fileBytes = double(fs::file_size(dir / "backup.86b", missing));
    double backupBytes = double(state.iterations()) * fileBytes;
    state.counters["backup_bytes"] = fileBytes;
    state.counters["bytes_per_s"] = backupBytes / seconds;
    state.counters["wire_bits"] = double(bits) / double(state.iterations());
    if (bitMicros) {
        double calcSeconds = double(bits) * bitMicros / 1e6;
        state.counters["calc_bytes_per_s"] = backupBytes / calcSeconds;
        state.counters["of_calc_rate_pct"] = 100 * calcSeconds / seconds;
    }
    machine.ports.Detach(1);
    fs::remove_all(dir, missing);
}

void BM_BackupRealTiming(benchmark::State &state) {
    ReceiveBackup(state, cables::VirtualTi86::RealBitMicros);
}
BENCHMARK(BM_BackupRealTiming)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_BackupNoBitTime(benchmark::State &state) {
    ReceiveBackup(state, 0);
}
BENCHMARK(BM_BackupNoBitTime)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
