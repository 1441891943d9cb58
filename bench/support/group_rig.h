#pragma once
// Getting a 60 KiB group through whatever stands behind LPT1, on the real clock: the program
// started far enough to have listed the calculator, and every run of the benchmark one more
// ReceiveGroup. The port is watched from the program's side, so the same counts serve every
// cable: each bit the program pulls a line for, and each turn of the conversation.
#include "pc/clock.h"
#include "pc/machine.h"
#include "ti86/variable.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

// The group's six variables of 10 KiB.
std::vector<ti86::Variable> GroupVariables();

class GroupRig {
  public:
    // Makes what stands behind LPT1 on the rig's clock: a calculator holding the group's
    // variables, its memory in a fresh folder.
    using Wiring = std::function<std::unique_ptr<pc::ParallelPort>(
        pc::Clock &clock, const std::filesystem::path &folder)>;

    GroupRig(const Wiring &wiring, const std::string &description);
    ~GroupRig();
    GroupRig(const GroupRig &) = delete;
    GroupRig &operator=(const GroupRig &) = delete;

    // Times one ReceiveGroup per iteration, and the CPU the process spent beside the wall time
    // (in all, as a share of the wall time, and per KiB of data). With a bit time (the
    // calculator's, or that of a cable's slower stretch), the link's own rate (one bit time for
    // each bit, as much as the calculator or that stretch alone would need) is reported beside the
    // rate reached, and the time the rest took spread over the turns of the conversation.
    void Run(benchmark::State &state, double bitMicros);

  private:
    class Watched;

    struct Quiet : pc::Host {
        void PumpEvents(bool) override {}
    };

    pc::RealClock clock_;
    Quiet host_;
    pc::Machine machine_{clock_, host_};
    std::filesystem::path dir_;
    Watched *port_ = nullptr;
};

} // namespace bench
