// What the two list panes share: the thumb and the Ctrl test.
#include "console/console.h"
#include "console/mouse.h"
#include "state/state.h"
#include "ui/ui.h"

int16_t ThumbPos(int16_t top, int16_t count) {
    if (count <= ListRows) return 0;
    // Kept in single precision on purpose: 35 / 48 * 9.6 must come out as 7, not 6.999...
    FloatTemp = static_cast<double>(top) / (count - ListRows) * 9.6;
    return static_cast<int16_t>(FloatTemp);
}

void MoveThumb(int col, int16_t &box, int16_t pos) {
    if (pos == box) return;
    // Position 0 is the cell just below the up arrow, where the pointer often rests.
    if (pos == 0 || box == 0) HideMouse();
    textcolor(8);
    gotoxy(col, 10 + box);
    cprintf("  ");
    box = pos;
    gotoxy(col, 10 + pos);
    cprintf("%c%c", 219, 219);
    ShowMouse();
}

int CtrlHeld() {
    return inportb(0x60) == 0x1D;
}
