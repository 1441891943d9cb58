#pragma once
// The link's set-up, notices and lamps.
#include "shell/state.h"

void PortInit();
// A notice where the time-out's stands, in its colour and with its tone, in place of the one
// there. It is kept in LastNotice, and stays on the screen after its conversation has ended,
// until the user's next click or key (the main loop erases it) or the next conversation (its
// first lamp does).
void ShowNotice(Notice notice);
void TimeOut();     // the notice "TIMEOUT"
void EraseNotice(); // the notice area blank again, if a notice is there
void Tx(int8_t value);
void Rx(int8_t value);
// The end of every conversation: after a time-out pause pauseMs, clear the latch. A notice it
// showed stays.
void EndLink(unsigned pauseMs);
// The end of a conversation that may have left a lamp lit: EndLink(150), then both lamps out.
void EndConversation();
