// The button table of the main screen and the dispatch of a left press to its action.
#include "shell/buttons.h"
#include "console/console.h"
#include "console/mouse.h"
#include "shell/port.h"
#include "state/signals.h"
#include "transfer/transfer.h"
#include "ui/ui.h"

namespace {

enum Button {
    PortDown = 1,
    PortUp,
    DelayDown,
    DelayUp,
    LocalList,
    Send,
    Get,
    Group,
    RemoteList,
    Delete,
    NewDir,
    Update,
    ScrnShot,
    LocalUp,
    LocalDown,
    RemoteUp,
    RemoteDown,
    LocalBar,
    RemoteBar
};

// Buttons 1 to 4 act only when the button is let go over them.
bool Confirmed(int button) {
    WaitRelease();
    return InRect(MouseX(), MouseY(), B[button - 1]);
}

// At a bound the port stays as it is; a number from the file outside 1..3 is brought into
// range, and then shown and set up like any other change.
void StepPort(int step) {
    int8_t before = LptPort;
    int port = LptPort + step;
    if (port < 1 || port > 3) {
        port = port < 1 ? 1 : 3;
        Click();
    }
    LptPort = int8_t(port);
    if (LptPort == before) return;
    PutLpt();
    PortInit();
}

void StepDelay(int step) {
    int pause = TransDelay + step;
    if (pause < 0 || pause > 999) {
        pause = pause < 0 ? 0 : 999;
        Click();
    }
    TransDelay = int16_t(pause);
    PutDelay();
}

int16_t Clamp(int value, int16_t low, int16_t high) {
    return int16_t(value < low ? low : value > high ? high : value);
}

// Arrows act at once: the main loop calls again at each tick while the button is held.
void ScrollLine(int16_t &top, int16_t count, int step, void (*redraw)()) {
    if (count <= ListRows) return;
    top = Clamp(top + step, 0, int16_t(count - ListRows));
    redraw();
}

// A page towards the side of the thumb's middle line on which the press landed.
void ScrollPage(int16_t &top, int16_t count, int16_t box, int16_t y, void (*redraw)()) {
    WaitRelease();
    if (count <= ListRows) return;
    int middle = box * 14 + 133;
    if (middle == y) return;
    top = Clamp(top + (middle > y ? -ListRows : ListRows), 0, int16_t(count - ListRows));
    HideMouse();
    redraw();
    ShowMouse();
}

void UpdateRemote() {
    WaitRelease();
    ReSearchRemote();
    HideMouse();
    RemoteTop = 0;
    ReDrawRemote();
    ShowMouse();
}

} // namespace

RectType mb(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return RectType{x1, y1, x2, y2};
}

void SetButtons() {
    B[0] = mb(43, 20, 84, 48);
    B[1] = mb(147, 20, 188, 48);
    B[2] = mb(427, 20, 468, 48);
    B[3] = mb(555, 20, 596, 48);
    B[4] = mb(80, 112, 239, 279);
    B[5] = mb(283, 146, 332, 174);
    B[6] = mb(283, 202, 332, 229);
    B[7] = mb(283, 231, 332, 258);
    B[8] = mb(376, 112, 567, 279);
    B[9] = mb(75, 300, 148, 328);
    B[10] = mb(171, 300, 244, 328);
    B[11] = mb(371, 300, 460, 328);
    B[12] = mb(483, 300, 572, 328);
    B[13] = mb(245, 99, 265, 124);
    B[14] = mb(245, 266, 265, 294);
    B[15] = mb(573, 99, 593, 124);
    B[16] = mb(573, 266, 593, 294);
    B[17] = mb(245, 125, 265, 265);
    B[18] = mb(573, 125, 593, 265);
    OC[0] = mb(371, 132, 444, 159);
    OC[1] = mb(371, 161, 444, 188);
}

int WhichButton(int16_t x, int16_t y) {
    for (int i = 0; i < 19; ++i)
        if (InRect(x, y, B[i])) return i + 1;
    return 0;
}

void DoCheck(int16_t x, int16_t y) {
    int button = WhichButton(x, y);
    switch (button) {
    case PortDown:
    case PortUp:
        if (Confirmed(button)) StepPort(button == PortDown ? -1 : 1);
        break;
    case DelayDown:
    case DelayUp:
        if (Confirmed(button)) StepDelay(button == DelayDown ? -1 : 1);
        break;
    case LocalList:
        LocalClick(x, y);
        break;
    case Send:
        SendFiles();
        break;
    case Get:
        ReceiveFiles();
        break;
    case Group:
        ReceiveGroup();
        break;
    case RemoteList:
        RemoteClick(x, y);
        break;
    case Delete:
        WaitRelease();
        DeleteHit();
        break;
    case NewDir:
        WaitRelease();
        NewDirHit();
        break;
    case Update:
        UpdateRemote();
        break;
    case ScrnShot:
        ScreenShot();
        break;
    case LocalUp:
        ScrollLine(LocalTop, NumLocal, -1, ReDrawLocal);
        break;
    case LocalDown:
        ScrollLine(LocalTop, NumLocal, 1, ReDrawLocal);
        break;
    case RemoteUp:
        ScrollLine(RemoteTop, NumRemote, -1, ReDrawRemote);
        break;
    case RemoteDown:
        ScrollLine(RemoteTop, NumRemote, 1, ReDrawRemote);
        break;
    case LocalBar:
        ScrollPage(LocalTop, NumLocal, LocalBox, y, ReDrawLocal);
        break;
    case RemoteBar:
        ScrollPage(RemoteTop, NumRemote, RemoteBox, y, ReDrawRemote);
        break;
    default:
        break;
    }
}
