/*
 * Builds a machine with a calculator on its first port and measures how group receptions run over
 * it. The constructor puts a counting port in front of the real one, lists the calculator's
 * variables and marks the wanted ones in the shared Remote table; Run then depends on those marks
 * for every reception. The counter's totals keep growing from the listing onwards, so Run works
 * with differences between them.
 */
#include "bench/support/group_rig.h"

#include "bench/support/line_need.h"
#include "shell/main.h"
#include "shell/port.h"
#include "transfer/transfer.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr int Variables = 6;
constexpr size_t VariableBytes = 10240;

fs::path MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "tarvik-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

} // namespace

std::vector<ti86::Variable> GroupVariables() {
    std::vector<ti86::Variable> variables;
    // Each variable is filled with its own index, BENCH0 with zeros up to BENCH5 with fives.
    for (int i = 0; i < Variables; i++)
        variables.push_back(
            {0x12, "BENCH" + std::to_string(i), std::vector<uint8_t>(VariableBytes, uint8_t(i))});
    return variables;
}

// The PC pulls one line for every bit, whichever way it goes: to send it, or to acknowledge one
// the calculator sends, which it does while the calculator holds a line low.
class GroupRig::Watched : public pc::ForwardingPort {
  public:
    explicit Watched(std::unique_ptr<pc::ParallelPort> port) : ForwardingPort(std::move(port)) {}

    void WriteData(uint8_t value) override {
        if (value == 1 || value == 2) {
            // Judged by the program's latest status read, so the counter adds no port reads of its
            // own; either line low counts as receiving.
            bool receiving = (lastStatus_ & pc::line::StatusBoth) != pc::line::StatusBoth;
            // The very first bit has no direction before it, so it is no turn: sending, sending,
            // receiving, sending makes two.
            turns += bits > 0 && receiving != receiving_;
            receiving_ = receiving;
            bits++;
        }
        ForwardingPort::WriteData(value);
    }
    uint8_t ReadStatus() override { return lastStatus_ = ForwardingPort::ReadStatus(); }

    uint64_t bits = 0, turns = 0;

  private:
    uint8_t lastStatus_ = pc::line::StatusBoth;
    bool receiving_ = false;
};

GroupRig::GroupRig(const Wiring &wiring, const std::string &description) : dir_(MakeTempDir()) {
    fs::create_directories(dir_ / "calc");
    // Must come before Attach, which hands the port through this wrapper; port_ only observes, the
    // machine owns it.
    machine_.ports.PutInFront([this](std::unique_ptr<pc::ParallelPort> port) {
        auto watched = std::make_unique<Watched>(std::move(port));
        port_ = watched.get();
        return watched;
    });
    machine_.ports.Attach(1, 0x378, wiring(clock_, dir_ / "calc"), description);
    machine_.dos.ChDir(dir_.string());
    ResetState();
    SetVars();
    PortInit();
    ReSearchRemote();
    // Other variables the calculator may hold stay unselected and out of the group.
    for (int i = 0; i < NumRemote; i++)
        Remote[i].Selected = std::string(Remote[i].Name).starts_with("BENCH");
}

GroupRig::~GroupRig() {
    LoseVars();
    machine_.ports.Detach(1);
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

void GroupRig::Run(benchmark::State &state, double bitMicros) {
    uint64_t bits = 0, turns = 0;
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(dir_ / "GROUP.86g");
        // Typed ahead, so the name is already waiting when ReceiveGroup asks for it.
        for (char c : std::string("GROUP\r"))
            machine_.keyboard.Type(uint8_t(c), pc::scan::ForChar(uint8_t(c)));
        uint64_t bitsBefore = port_->bits, turnsBefore = port_->turns;
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        double cpuStart = CpuSeconds();
        ReceiveGroup();
        cpu += CpuSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bits += port_->bits - bitsBefore;
        turns += port_->turns - turnsBefore;
    }
    std::error_code missing;
    // 55 + 6 * 10254 + 2 = 61581 bytes. A missing file yields the largest value and fails too;
    // only the last iteration's file is checked.
    if (fs::file_size(dir_ / "GROUP.86g", missing) != 55 + Variables * (VariableBytes + 14) + 2)
        state.SkipWithError("the group file is not whole");
    double dataBytes = double(state.iterations()) * Variables * VariableBytes;
    state.counters["data_bytes_per_s"] = dataBytes / seconds;
    state.counters["wall_s"] = seconds / double(state.iterations());
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["cpu_pct"] = 100 * cpu / seconds;
    state.counters["cpu_us_per_KiB"] = cpu * 1e6 / (dataBytes / 1024);
    state.counters["wire_bits"] = double(bits) / double(state.iterations());
    state.counters["turns"] = double(turns) / double(state.iterations());
    // Zero would make calcSeconds zero and the rate below a division by it.
    if (!bitMicros) return;
    // What the calculator, or the cable's slower stretch, alone would need.
    double calcSeconds = double(bits) * bitMicros / 1e6;
    state.counters["calc_data_bytes_per_s"] = dataBytes / calcSeconds;
    state.counters["of_calc_rate_pct"] = 100 * calcSeconds / seconds;
    state.counters["extra_us_per_turn"] = (seconds - calcSeconds) * 1e6 / double(turns);
}

} // namespace bench
