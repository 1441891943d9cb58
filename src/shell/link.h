#pragma once
// The link's set-up, notice and lamps.
#include "shell/state.h"

void PortInit();
void TimeOut();
void Tx(int8_t value);
void Rx(int8_t value);
// The end of every conversation: after a time-out pause pauseMs, clear the latch and erase the
// notice.
void EndLink(unsigned pauseMs);
