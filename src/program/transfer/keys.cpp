// Remote keys: CMD carries the key code in its length word, with no data. The calculator
// acknowledges it at once, and again once the key is taken, as if pressed on its keyboard.
#include "parallel/calc.h"
#include "state/signals.h"
#include "transfer/request.h"
#include "transfer/transfer.h"

Outcome PressKey(uint16_t code) {
    NoticeWatch watch;
    Tx(1);
    DPacket(CMD, code);
    Tx(0);
    Rx(1);
    bool heard = Came(ACK);
    bool taken = heard && !Refused(ACK, 0) && GenPack[1] == ACK && !TimedOut;
    Rx(0);
    // The answer that it was taken did not come: it may have been.
    Cause cause = heard && TimedOut ? Cause::LastAnswerLost : LastNotice;
    Outcome pressed;
    if (!taken) pressed = {{}, cause, watch.Code(), false};
    return pressed;
}
