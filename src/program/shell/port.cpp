// The link's set-up at start-up and after a port change.
#include "shell/port.h"
#include "console/console.h"
#include "parallel/calc.h"

void PortInit() {
    ChoosePrinterPort(LptPort);
    Out = PortAddr(LptPort);
    In = int16_t(Out + StatusOffset);
    InitPort(Out);
}
