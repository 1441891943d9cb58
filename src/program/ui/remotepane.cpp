// The calculator pane: its rows of name, type and size, its thumb and its selection.
#include "console/console.h"
#include "console/mouse.h"
#include "state/state.h"
#include "ui/ui.h"

#include <cstring>

namespace {

void DrawRow(int row, int i) {
    gotoxy(48, row);
    // A row past the end is blanked in three parts, since the dividers at columns 57 and 66 are
    // fixed screen content that is not drawn again here.
    if (i >= NumRemote) {
        dosprintf("         ");
        gotoxy(67, row);
        dosprintf("     ");
        gotoxy(58, row);
        dosprintf("        ");
        return;
    }
    const VarType &entry = Remote[i];
    textcolor(8);
    if (entry.Selected) textcolor(12);
    cprintf("%s", entry.Name);
    // Padding to 9 cells wipes what is left of a longer name drawn in this row before.
    SpaceFill(static_cast<int8_t>(9 - strlen(entry.Name)));
    gotoxy(58, row);
    cprintf("%s", TypeText(entry.Type));
    gotoxy(67, row);
    cprintf("%5u", entry.DataSize);
}

} // namespace

// Even an unknown code gives 8 blanks, so the text left in columns 58 to 65 is overwritten whole.
const char *TypeText(uint8_t type) {
    switch (type) {
    case 0x00:
    case 0x01:
    case 0x80:
        return "Number  ";
    case 0x02:
    case 0x03:
        return "Vector  ";
    case 0x04:
    case 0x05:
        return "List    ";
    case 0x06:
    case 0x07:
        return "Matrix  ";
    case 0x08:
    case 0x09:
        return "Constant";
    case 0x0A:
    case 0x2A:
    case 0x4A:
        return "Equation";
    case 0x0C:
        return "String  ";
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
        return "GDB     ";
    case 0x11:
        return "Picture ";
    case 0x12:
        return "Program ";
    default:
        return "        ";
    }
}

void ReDrawRemote() {
    MoveThumb(73, RemoteBox, ThumbPos(RemoteTop, NumRemote));
    for (int row = 9; row <= 20; ++row)
        DrawRow(row, RemoteTop + row - 9);
}

void RemoteClick(int x, int y) {
    (void)x;
    HideMouse();
    // List rows are 14 pixels high and the first begins at 112: y = 140 with RemoteTop 5 gives 5 +
    // 28 / 14 = 7.
    int i = RemoteTop + (y - 112) / 14;
    // Without Ctrl the clearing comes first, so the toggle below ends at selected, even for an
    // entry that was selected already; a press below the last entry just clears the selection.
    if (!CtrlHeld())
        for (int k = 0; k < NumRemote; ++k)
            Remote[k].Selected = 0;
    if (i >= 0 && i < NumRemote) Remote[i].Selected ^= 1;
    ReDrawRemote();
    ShowMouse();
    WaitRelease();
}

void InvertRemote() {
    for (int i = 0; i < NumRemote; ++i)
        Remote[i].Selected ^= 1;
    HideMouse();
    ReDrawRemote();
    ShowMouse();
}
