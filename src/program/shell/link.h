#pragma once
// The link's set-up, notices and lamps.
#include "shell/state.h"

void PortInit();
// A notice where the time-out's stands, in its colour and with its tone; it stays until erased.
// It is kept in LastNotice.
void ShowNotice(Notice notice);
void TimeOut(); // the notice "TIMEOUT"
void EraseNotice();
void Tx(int8_t value);
void Rx(int8_t value);
// The end of every conversation: after a time-out pause pauseMs, clear the latch and erase the
// notice.
void EndLink(unsigned pauseMs);
