#pragma once
// Start-up, configuration, main loop, buttons and the link's lamps and notice.
#include "shell/state.h"

// The program: start-up, main loop until Esc, exit. argv0 is the program's own full path.
void TarvikMain(const char *argv0);

void SetVars();
void LoseVars();

// tarvik.ini, at the path held in DirStr.
void ReadConfig();
void WriteConfig();

RectType mb(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SetButtons();
int InRect(int16_t x, int16_t y, const RectType &R);
int WhichButton(int16_t x, int16_t y);
void DoCheck(int16_t x, int16_t y);
void Click(); // the 300 Hz, 1 ms click sounded at a bound and when there is nothing to do

// The link's set-up, notice and lamps.
void PortInit();
void TimeOut();
void Tx(int8_t value);
void Rx(int8_t value);
// The end of every conversation: after a time-out pause pauseMs, clear the latch and erase the
// notice.
void EndLink(unsigned pauseMs);
