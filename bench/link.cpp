// 64 KiB each way through the bit driver against a calculator end that answers at once: how
// fast the program's side of the link is, and how many port accesses each byte costs.
#include "cables/calc_end.h"
#include "parallel/calc.h"
#include "pc/machine.h"
#include "state/state.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr size_t Bytes = 64 * 1024;
constexpr uint16_t Base = 0x378;

class QuietHost : public pc::Host {
  public:
    void PumpEvents(bool) override {}
};

// The calculator's end of the lines with no bit time, counting every register access.
class CountingPeer : public cables::CalcEnd {
  public:
    explicit CountingPeer(pc::Clock &clock) : CalcEnd(clock) {}

    void WriteData(uint8_t value) override {
        dataWrites++;
        CalcEnd::WriteData(value);
    }
    uint8_t ReadStatus() override {
        statusReads++;
        return CalcEnd::ReadStatus();
    }
    void WriteControl(uint8_t) override { controlWrites++; }
    using CalcEnd::Queue;

    uint64_t dataWrites = 0, controlWrites = 0, statusReads = 0, received = 0;

  private:
    void Received(uint8_t) override { received++; }
};

struct Rig {
    Rig() {
        ResetState();
        auto owned = std::make_unique<CountingPeer>(clock);
        peer = owned.get();
        machine.ports.Attach(1, Base, std::move(owned), "counting peer");
        Out = Base;
        In = Base + 1;
    }

    // Fails the run when a byte took more than the driver's two data writes a bit, each with
    // its two control writes, or when the link timed out.
    void Report(benchmark::State &state, uint64_t bytes) {
        uint64_t bits = bytes * 8;
        if (TimedOut || peer->dataWrites != 2 * bits || peer->controlWrites != 4 * bits)
            state.SkipWithError("the link timed out or made port accesses beyond the driver's");
        state.SetBytesProcessed(int64_t(bytes));
        state.counters["accesses/byte"] =
            double(peer->dataWrites + peer->controlWrites + peer->statusReads) / double(bytes);
        state.counters["status reads/bit"] = double(peer->statusReads) / double(bits);
    }

    pc::RealClock clock;
    QuietHost host;
    pc::Machine machine{clock, host};
    CountingPeer *peer;
};

void ToCalcBench(benchmark::State &state) {
    Rig rig;
    uint64_t bytes = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < Bytes; i++)
            ToCalc(int8_t(i));
        bytes += Bytes;
    }
    if (rig.peer->received != bytes) state.SkipWithError("bytes were lost on the way");
    rig.Report(state, bytes);
}

void FromCalcBench(benchmark::State &state) {
    Rig rig;
    std::vector<uint8_t> data(Bytes);
    for (size_t i = 0; i < Bytes; i++)
        data[i] = uint8_t(i * 7);
    uint64_t bytes = 0, wrong = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.peer->Queue(data);
        state.ResumeTiming();
        for (size_t i = 0; i < Bytes; i++)
            wrong += FromCalc() != data[i];
        bytes += Bytes;
    }
    if (wrong) state.SkipWithError("bytes came in wrong");
    rig.Report(state, bytes);
}

BENCHMARK(ToCalcBench)->Name("ToCalc/64KiB")->Unit(benchmark::kMillisecond);
BENCHMARK(FromCalcBench)->Name("FromCalc/64KiB")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
