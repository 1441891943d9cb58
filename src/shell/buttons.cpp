// The button table and the dispatch of a left press.
#include "shell/shell.h"

RectType mb(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { return RectType{x1, y1, x2, y2}; }
void SetButtons() {}
int InRect(int16_t x, int16_t y, const RectType &R) { return R.x1 <= x && x <= R.x2 && R.y1 <= y && y <= R.y2; }
int WhichButton(int16_t x, int16_t y) { (void)x; (void)y; return 0; }
void DoCheck(int16_t x, int16_t y) { (void)x; (void)y; }
void Click() {}
