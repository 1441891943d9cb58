#pragma once
// The main screen's buttons and what a click on one does.
#include "state/state.h"

RectType mb(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SetButtons();
int WhichButton(int16_t x, int16_t y);
void DoCheck(int16_t x, int16_t y);
