#pragma once
// The main screen's buttons and what a click on one does.
#include "shell/state.h"

RectType mb(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SetButtons();
int InRect(int16_t x, int16_t y, const RectType &R);
int WhichButton(int16_t x, int16_t y);
void DoCheck(int16_t x, int16_t y);
void Click(); // the 300 Hz, 1 ms click sounded at a bound and when there is nothing to do
