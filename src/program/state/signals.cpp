// The link's notices, its lamps and the click.
#include "state/signals.h"
#include "console/console.h"

#include <cstring>

namespace {

constexpr int Lamp = 9; // a small circle
// The notices stand between the panes under the lamps, each row centred; "TIMEOUT" at column 36.
constexpr int NoticeLeft = 32, NoticeWidth = 15, NoticeRow = 6;

void ClearNoticeArea() {
    for (int row = NoticeRow; row < NoticeRow + 2; row++) {
        gotoxy(NoticeLeft, row);
        dosprintf("%*s", NoticeWidth, "");
    }
}

// A lamp lit once a conversation has ended begins the next one, which takes away the notice the
// last one left.
void ShowLamp(int col, bool on, int onAttr) {
    if (on && NoticeUp == NoticeShown::EarlierConversation) EraseNotice();
    textattr(on ? onAttr : 15);
    gotoxy(col, 5);
    cprintf("%c", Lamp);
}

} // namespace

void ShowNotice(Cause notice) {
    sound(500);
    Rx(0);
    Tx(0);
    ClearNoticeArea(); // the one before may be longer
    textcolor(4);
    const CauseText &text = TextOf(notice);
    for (int row = 0; row < 2; row++) {
        int length = int(strlen(text.notice[row]));
        gotoxy(NoticeLeft + (NoticeWidth - length) / 2, NoticeRow + row);
        cprintf("%s", text.notice[row]);
    }
    LastNotice = notice;
    NoticeUp = NoticeShown::ThisConversation;
    delay(2);
    nosound();
}

// A conversation latched by a missing cable goes on failing for that reason.
void TimeOut() {
    ShowNotice(TimedOut && LastNotice == Cause::NoCable ? Cause::NoCable : Cause::NoAnswer);
}

void Damaged(uint8_t expected, uint8_t came) {
    LastDamage = {expected, came};
    ShowNotice(Cause::Damaged);
}

void EraseNotice() {
    if (NoticeUp == NoticeShown::No) return;
    ClearNoticeArea();
    NoticeUp = NoticeShown::No;
}

void Tx(int8_t value) {
    ShowLamp(38, value, 10);
}

void Rx(int8_t value) {
    ShowLamp(44, value, 4);
}

void Click() {
    sound(300);
    delay(1);
    nosound();
}
