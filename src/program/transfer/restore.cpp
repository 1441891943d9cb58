// Restoring a backup: the PC offers the backup's header as VAR; the calculator acknowledges and
// asks its user, then clears it to send (CTS) or refuses (EXIT); each section follows as a DATA
// of its own, acknowledged. Whatever the calculator held is replaced.
#include "console/console.h"
#include "console/mouse.h"
#include "parallel/calc.h"
#include "state/signals.h"
#include "transfer/backup.h"
#include "transfer/request.h"
#include "transfer/transfer.h"
#include "ui/ui.h"

namespace {

constexpr unsigned long WindowWaitMs = 60000; // for the calculator's user to agree

void OfferBackup() {
    uint8_t head[BackupHeadSize];
    HeadBytes(Backup, head);
    Tx(1);
    DPacket(VAR, BackupHeadSize);
    SendBytes(head, BackupHeadSize);
    Tx(0);
}

// The answer its user gives: true for CTS, acknowledged.
bool Agreed(unsigned long waitMs, bool keyCancels) {
    Rx(1);
    Waited waited = AwaitCalc(waitMs, keyCancels);
    if (waited == Waited::TimeUp) TimeOut();
    if (waited != Waited::Begun || Refused(CTS, 0) || GenPack[1] != CTS || TimedOut) return false;
    Rx(0);
    Tx(1);
    EPacket(ACK);
    Tx(0);
    return true;
}

// Every section went, and only the answer to the last did not come: the calculator may have
// the backup in its memory, or may not have kept it.
bool AllSent;

bool SendSections() {
    AllSent = false;
    int last = BackupSections - 1;
    while (!SectionPresent(Backup, last))
        last--;
    for (int s = 0; s <= last; s++) {
        if (!SectionPresent(Backup, s)) continue;
        Tx(1);
        DPacket(DATA, Backup.Length[s]);
        SendBytes(BackupSection[s], Backup.Length[s]);
        Tx(0);
        AllSent = s == last && !TimedOut;
        Rx(1);
        bool acknowledged = Delivered(DATA, BackupSection[s], Backup.Length[s]);
        Rx(0);
        if (!acknowledged) return false;
    }
    return true;
}

// The window's own question: the whole calculator is replaced.
// The pointer, hidden while the files are sent, shows for the answer.
bool ConfirmRestore(const char *name) {
    OkCancel();
    textcolor(3);
    gotoxy(24, 10);
    cprintf("Restore the backup");
    textcolor(4);
    gotoxy(24, 11);
    cprintf("%.20s", name);
    textcolor(3);
    gotoxy(24, 12);
    cprintf("It replaces all the");
    gotoxy(24, 13);
    cprintf("calculator's memory.");
    ShowMouse();
    bool confirmed = Confirmed();
    HideMouse();
    return confirmed;
}

void NotWhole(const char *name, BackupCheck check) {
    Blank();
    textcolor(4);
    gotoxy(28, 11);
    cprintf("Not a whole backup:");
    textcolor(12);
    gotoxy(28, 12);
    cprintf("%.30s", name);
    textcolor(4);
    gotoxy(28, 13);
    cprintf("%s", BackupProblem(check));
    WaitPressOrKey();
}

} // namespace

Outcome RestoreBackup(unsigned long waitMs, bool keyCancels) {
    NoticeWatch watch;
    OfferBackup();
    Rx(1);
    bool acknowledged = Came(ACK);
    Rx(0);
    Outcome restored;
    if (!(acknowledged && Agreed(waitMs, keyCancels) && SendSections()))
        restored = {
            {}, AllSent && TimedOut ? Cause::LastAnswerLost : LastNotice, watch.Code(), false};
    return restored;
}

void RestoreFile(const char *name) {
    BackupCheck check = LoadBackup(name);
    if (check != BackupCheck::Whole) {
        NotWhole(name, check);
    } else if (ConfirmRestore(name)) {
        DrawProgress("Restoring...");
        gotoxy(27, 13);
        textcolor(3);
        cprintf("Agree on the calculator");
        RestoreBackup(WindowWaitMs, true);
    }
    FreeBackup();
    DrawProgress("Sending...");
}
