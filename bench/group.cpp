// Getting a 60 KiB group from the virtual TI-86: with the calculator's own bit time the program
// should keep the link as busy as the calculator allows; with no bit time it shows how fast the
// program itself moves data.
#include "pc/machine.h"
#include "shell/link.h"
#include "shell/main.h"
#include "ti86/virtual_ti86.h"
#include "transfer/transfer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int Variables = 6;
constexpr size_t VariableBytes = 10240; // six of them: 60 KiB

class QuietHost : public pc::Host {
  public:
    void PumpEvents(bool) override {}
};

// The calculator's cable end, counting the bits that cross it: the PC pulls a line once for
// every bit, whichever way it goes.
class CountingPort : public pc::ParallelPort {
  public:
    explicit CountingPort(std::unique_ptr<ti86::VirtualTi86> calc) : calc_(std::move(calc)) {}
    void WriteData(uint8_t value) override {
        bits += value == 1 || value == 2;
        calc_->WriteData(value);
    }
    uint8_t ReadStatus() override { return calc_->ReadStatus(); }
    void WriteControl(uint8_t value) override { calc_->WriteControl(value); }
    ti86::VirtualTi86 &Calc() { return *calc_; }

    uint64_t bits = 0;

  private:
    std::unique_ptr<ti86::VirtualTi86> calc_;
};

fs::path MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "tarvik-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// A PC with the virtual TI-86 on LPT1, the calculator holding the group's variables, and the
// program started far enough to have listed them.
struct Rig {
    pc::RealClock clock;
    QuietHost host;
    pc::Machine machine{clock, host};
    fs::path dir = MakeTempDir();
    CountingPort *port = nullptr;

    explicit Rig(uint32_t bitMicros) {
        fs::create_directories(dir / "calc");
        auto calc = std::make_unique<ti86::VirtualTi86>(clock, (dir / "calc").string());
        for (int i = 0; i < Variables; i++)
            calc->Put({0x12, "BENCH" + std::to_string(i),
                       std::vector<uint8_t>(VariableBytes, uint8_t(i))});
        calc->SetBitMicros(bitMicros);
        auto counting = std::make_unique<CountingPort>(std::move(calc));
        port = counting.get();
        machine.ports.Attach(1, 0x378, std::move(counting), "virtual TI-86");
        machine.dos.ChDir(dir.string());
        ResetState();
        SetVars();
        PortInit();
        ReSearchRemote();
        for (int i = 0; i < NumRemote; i++)
            Remote[i].Selected = std::string(Remote[i].Name).starts_with("BENCH");
    }
    ~Rig() {
        LoseVars();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    void TypeName() {
        for (char c : std::string("GROUP\r"))
            machine.keyboard.Type(uint8_t(c), pc::scan::ForChar(uint8_t(c)));
    }
};

void GetGroup(benchmark::State &state, uint32_t bitMicros) {
    Rig rig(bitMicros);
    uint64_t bits = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(rig.dir / "GROUP.86g");
        rig.TypeName();
        uint64_t bitsBefore = rig.port->bits;
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        ReceiveGroup();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bits += rig.port->bits - bitsBefore;
    }
    if (fs::file_size(rig.dir / "GROUP.86g") != 55 + Variables * (VariableBytes + 14) + 2)
        state.SkipWithError("the group file is not whole");
    double dataBytes = double(state.iterations()) * Variables * VariableBytes;
    state.counters["data_bytes_per_s"] = dataBytes / seconds;
    state.counters["wire_bits"] = double(bits) / double(state.iterations());
    if (bitMicros) {
        double calcSeconds = double(bits) * bitMicros / 1e6; // the calculator alone
        state.counters["calc_data_bytes_per_s"] = dataBytes / calcSeconds;
        state.counters["of_calc_rate_pct"] = 100 * calcSeconds / seconds;
    }
}

void BM_GroupRealTiming(benchmark::State &state) {
    GetGroup(state, ti86::VirtualTi86::RealBitMicros);
}
BENCHMARK(BM_GroupRealTiming)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_GroupNoBitTime(benchmark::State &state) {
    GetGroup(state, 0);
}
BENCHMARK(BM_GroupNoBitTime)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
