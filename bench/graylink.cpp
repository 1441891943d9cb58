// Getting a 60 KiB group through a GrayLink: the program on a real clock, tarvik-ti86 at the
// calculator's real bit time behind a pseudo-terminal at 9600 baud. The line carries 960 bytes a
// second; the program should keep it nearly as busy, and what each turn of the conversation
// costs beyond the line is reported.
#include "hosts/graylink.h"
#include "hosts/byte_cable.h"
#include "pc/machine.h"
#include "pc/parport.h"
#include "shell/link.h"
#include "shell/main.h"
#include "support/far_ti86.h"
#include "ti86/calculator.h"
#include "ti86/memory.h"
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
constexpr size_t VariableBytes = 10240;    // six of them: 60 KiB
constexpr double LineBytesPerSecond = 960; // 9600 baud, ten bits a byte

class QuietHost : public pc::Host {
  public:
    void PumpEvents(bool) override {}
};

// Counts the bytes that cross the port and the turns of the conversation: the PC pulls a line
// once a bit, to send it when both lines were released, to acknowledge one otherwise.
class CountingPort : public pc::ParallelPort {
  public:
    explicit CountingPort(std::unique_ptr<pc::ParallelPort> port) : port_(std::move(port)) {}
    void WriteData(uint8_t value) override {
        if (value == 1 || value == 2) {
            bool sending = (lastStatus_ & pc::line::StatusBoth) == pc::line::StatusBoth;
            turns += bits > 0 && sending != sending_;
            sending_ = sending;
            bits++;
        }
        port_->WriteData(value);
    }
    uint8_t ReadStatus() override { return lastStatus_ = port_->ReadStatus(); }
    void WriteControl(uint8_t value) override { port_->WriteControl(value); }

    uint64_t bits = 0, turns = 0;

  private:
    std::unique_ptr<pc::ParallelPort> port_;
    uint8_t lastStatus_ = pc::line::StatusBoth;
    bool sending_ = false;
};

fs::path MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "tarvik-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

fs::path CalcFolder(const fs::path &dir) {
    fs::path folder = dir / "calc";
    fs::create_directories(folder);
    ti86::Memory memory(folder.string());
    std::vector<std::string> samples;
    for (const ti86::Variable &v : memory.Variables())
        samples.push_back(v.name);
    for (const std::string &name : samples)
        memory.Remove(name);
    for (int i = 0; i < Variables; i++)
        memory.Store(
            {0x12, "BENCH" + std::to_string(i), std::vector<uint8_t>(VariableBytes, uint8_t(i))});
    return folder;
}

struct Rig {
    pc::RealClock clock;
    QuietHost host;
    pc::Machine machine{clock, host};
    fs::path dir = MakeTempDir();
    testsupport::FarTi86 calc{CalcFolder(dir).string(), "", ti86::Calculator::RealBitMicros};
    CountingPort *port = nullptr;
    std::string error, fix;

    Rig() {
        auto gray = hosts::OpenGrayLink(calc.Path(), 9600, error, fix);
        if (!gray) return;
        auto counting = std::make_unique<CountingPort>(
            std::make_unique<hosts::ByteCablePort>(clock, std::move(gray), false));
        port = counting.get();
        machine.ports.Attach(1, 0x378, std::move(counting), "GrayLink");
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

void BM_GraylinkGroup(benchmark::State &state) {
    Rig rig;
    if (!rig.port) return state.SkipWithError(("no GrayLink: " + rig.error).c_str());
    uint64_t bits = 0, turns = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(rig.dir / "GROUP.86g");
        rig.TypeName();
        uint64_t bitsBefore = rig.port->bits, turnsBefore = rig.port->turns;
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        ReceiveGroup();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bits += rig.port->bits - bitsBefore;
        turns += rig.port->turns - turnsBefore;
    }
    if (fs::file_size(rig.dir / "GROUP.86g") != 55 + Variables * (VariableBytes + 14) + 2)
        state.SkipWithError("the group file is not whole");
    double lineSeconds = double(bits) / 8 / LineBytesPerSecond;
    state.counters["wire_bytes"] = double(bits) / 8 / double(state.iterations());
    state.counters["data_bytes_per_s"] =
        double(state.iterations()) * Variables * VariableBytes / seconds;
    state.counters["of_line_rate_pct"] = 100 * lineSeconds / seconds;
    state.counters["turns"] = double(turns) / double(state.iterations());
    state.counters["extra_us_per_turn"] = turns ? (seconds - lineSeconds) * 1e6 / double(turns) : 0;
}
BENCHMARK(BM_GraylinkGroup)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
