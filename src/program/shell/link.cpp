// The link's set-up at start-up and after a port change, its notices and its lamps.
#include "shell/link.h"
#include "console/console.h"
#include "parallel/calc.h"

#include <cstring>

namespace {

constexpr int Lamp = 9; // a small circle
// The notices stand between the panes under the lamps, each row centred; "TIMEOUT" at column 36.
constexpr int NoticeLeft = 32, NoticeWidth = 15, NoticeRow = 6;

struct NoticeText {
    const char *rows[2];
};

NoticeText TextOf(Notice notice) {
    switch (notice) {
    case Notice::NoSuchVariable:
        return {{"no such", "variable"}};
    case Notice::MemoryFull:
        return {{"memory full", ""}};
    case Notice::Refused:
        return {{"refused", ""}};
    case Notice::NotVarFile:
        return {{"not a TI-86", "variable file"}};
    case Notice::ListingFull:
        return {{"200 shown:", "calc has more"}};
    case Notice::DamagedOnTheCable:
        return {{"damaged on", "the cable"}};
    default:
        return {{"TIMEOUT", ""}};
    }
}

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

void PortInit() {
    ChoosePrinterPort(LptPort);
    Out = PortAddr(LptPort);
    In = int16_t(Out + StatusOffset);
    InitPort(Out);
}

void ShowNotice(Notice notice) {
    sound(500);
    Rx(0);
    Tx(0);
    ClearNoticeArea(); // the one before may be longer
    textcolor(4);
    NoticeText text = TextOf(notice);
    for (int row = 0; row < 2; row++) {
        int length = int(strlen(text.rows[row]));
        gotoxy(NoticeLeft + (NoticeWidth - length) / 2, NoticeRow + row);
        cprintf("%s", text.rows[row]);
    }
    LastNotice = notice;
    NoticeUp = NoticeShown::ThisConversation;
    delay(2);
    nosound();
}

void TimeOut() {
    ShowNotice(Notice::TimeOut);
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

void EndLink(unsigned pauseMs) {
    if (TimedOut) {
        delay(pauseMs);
        AwaitCalcGiveUp();
    }
    TimedOut = 0;
    if (NoticeUp == NoticeShown::ThisConversation) NoticeUp = NoticeShown::EarlierConversation;
}
