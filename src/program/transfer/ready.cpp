// The ready check: a bare packet the calculator acknowledges whatever it holds.
#include "parallel/calc.h"
#include "state/signals.h"
#include "transfer/request.h"
#include "transfer/transfer.h"

namespace {

constexpr uint8_t CalcMachine = 0x86; // the machine byte of every packet the calculator sends

} // namespace

Outcome CalcReady() {
    NoticeWatch watch;
    Tx(1);
    EPacket(RDY);
    Tx(0);
    Rx(1);
    bool answered = Came(ACK) && GenPack[0] == CalcMachine;
    Rx(0);
    Outcome ready;
    if (!answered) ready = {{}, TimedOut ? Cause::NoAnswer : Cause::Damaged, 0, false};
    return ready;
}
