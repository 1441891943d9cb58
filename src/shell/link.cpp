// The link's set-up at start-up and after a port change, its time-out notice and its lamps.
#include "shell/link.h"
#include "console/console.h"
#include "parallel/calc.h"

namespace {

constexpr int Lamp = 9; // a small circle
constexpr int NoticeCol = 36, NoticeRow = 6;

void ShowLamp(int col, int attr) {
    textattr(attr);
    gotoxy(col, 5);
    cprintf("%c", Lamp);
}

} // namespace

void PortInit() {
    Out = PortAddr(LptPort);
    In = int16_t(Out + 1);
    InitPort(Out);
}

void TimeOut() {
    sound(500);
    Rx(0);
    Tx(0);
    gotoxy(NoticeCol, NoticeRow);
    textcolor(4);
    cprintf("TIMEOUT");
    delay(2);
    nosound();
}

void Tx(int8_t value) {
    ShowLamp(38, value ? 10 : 15);
}

void Rx(int8_t value) {
    ShowLamp(44, value ? 4 : 15);
}

void EndLink(unsigned pauseMs) {
    if (TimedOut) {
        delay(pauseMs);
        AwaitCalcGiveUp();
    }
    TimedOut = 0;
    gotoxy(NoticeCol, NoticeRow);
    dosprintf("       ");
}
