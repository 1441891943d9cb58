// The ready check: a bare packet the calculator acknowledges whatever it holds.
#include "parallel/calc.h"
#include "shell/link.h"
#include "transfer/request.h"
#include "transfer/transfer.h"

bool CalcReady() {
    Tx(1);
    EPacket(RDY);
    Tx(0);
    Rx(1);
    bool answered = Came(ACK);
    Rx(0);
    return answered;
}
