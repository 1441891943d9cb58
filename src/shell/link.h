#pragma once
// The link's set-up, notice and lamps.
#include "shell/state.h"

void PortInit();
void TimeOut();
// Set whenever the time-out notice is shown (a byte timed out, or an unexpected packet came):
// how a caller without a screen learns that a conversation failed. The caller clears it.
extern uint8_t TimeOutSeen;
void Tx(int8_t value);
void Rx(int8_t value);
// The end of every conversation: after a time-out pause pauseMs, clear the latch and erase the
// notice.
void EndLink(unsigned pauseMs);
