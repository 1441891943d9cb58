// Getting a 60 KiB group through a BlackLink whose modem lines lead to the virtual TI-86 at a
// real calculator's bit time: the program should keep the link as busy as the calculator allows,
// though each line change and each read of the lines is a call on the tty. The fake tty's calls
// cost nothing, so what is reported beside the calculator's own time is the host's own share.
#include "cables/blacklink.h"
#include "bench/support/group_rig.h"
#include "cables/virtual_ti86.h"
#include "tests/support/fake_modem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// The calculator, the tty its cable hangs on, and the BlackLink on that tty, as one port.
class CalcOnBlackLink : public pc::ParallelPort {
  public:
    CalcOnBlackLink(pc::Clock &clock, const std::filesystem::path &folder)
        : calc_(clock, folder.string()) {
        for (const ti86::Variable &variable : bench::GroupVariables())
            calc_.Put(variable);
        calc_.SetBitMicros(cables::VirtualTi86::RealBitMicros);
        modem_.quiet = true;
        port_ = cables::OpenBlackLink(modem_, "/dev/ttyS0").port;
    }

    void WriteData(uint8_t value) override { port_->WriteData(value); }
    uint8_t ReadStatus() override { return port_->ReadStatus(); }
    void WriteControl(uint8_t value) override { port_->WriteControl(value); }

  private:
    cables::VirtualTi86 calc_;
    testsupport::FakeModem modem_{&calc_};
    std::unique_ptr<cables::BlackLink> port_;
};

void BM_GroupOverBlackLink(benchmark::State &state) {
    bench::GroupRig rig(
        [](pc::Clock &clock, const std::filesystem::path &folder) {
            return std::make_unique<CalcOnBlackLink>(clock, folder);
        },
        "BlackLink /dev/ttyS0");
    rig.Run(state, cables::VirtualTi86::RealBitMicros);
}
BENCHMARK(BM_GroupOverBlackLink)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
