// Getting the selected calculator variables into one group file named by the user.
#include "console/console.h"
#include "console/mouse.h"
#include "parallel/calc.h"
#include "state/signals.h"
#include "transfer/request.h"
#include "transfer/transfer.h"
#include "transfer/varfile.h"
#include "ui/ui.h"

#include <cstdio>

namespace {

uint32_t DataSum; // the data section the selection announces
char DirS[13];    // the typed name, without ".86g"
uint16_t sum;
uint32_t Held; // bytes of the entries the file holds
bool Failed;   // an entry did not arrive whole

void SumSelected() {
    DataSum = 0;
    for (int i = 0; i < NumRemote; i++)
        if (Remote[i].Selected) DataSum += Remote[i].DataSize + 8 + Remote[i].NameLength;
}

// One variable appended to the file; an entry that does not arrive whole is taken out again,
// so the file only ever holds complete entries.
void ReceiveEntry(const VarType &var) {
    if (!RequestVar(var)) {
        Failed = true;
        return;
    }
    uint16_t before = sum;
    uint16_t size = GenData;
    WriteEntryStart(var, size, sum);
    if (ReceiveData(sum)) {
        Held += EntrySize(var, size);
    } else {
        Failed = true;
        sum = before;
        fseek(Sup, FileStartSize + long(Held), SEEK_SET);
    }
}

const char *FailedAt; // the variable the group failed at

void ReceiveEntries() {
    for (int i = 0; i < NumRemote; i++) {
        if (!Remote[i].Selected) continue;
        if (kbhit()) {
            getch();
            return;
        }
        ShowGetting(Remote[i].Name);
        ReceiveEntry(Remote[i]);
        if (!Failed) continue;
        FailedAt = Remote[i].Name;
        return; // the file will not be kept: the rest would come for nothing
    }
}

// The length word tells what the file holds, however the transfer ended. A group that received
// nothing, or that failed, leaves no file and the file it would replace as it was; one the user
// cancelled keeps what arrived.
Item FinishFile(Item item) {
    if (Held == 0 || Failed) {
        DropFile();
        item.cause = FailureOf(LastNotice);
        if (Failed) item.name = FailedAt;
        return item;
    }
    if (Held != DataSum) {
        fseek(Sup, FileStartSize - 2, SEEK_SET);
        WriteWord(uint16_t(Held));
    }
    fseek(Sup, FileStartSize + long(Held), SEEK_SET);
    WriteWord(sum);
    if (KeepFile()) {
        item.result = Result::Written;
    } else {
        UnableToWrite();
        item.cause = Cause::CannotWrite;
    }
    return item;
}

Item ReceiveGroupFile(const char *name) {
    sum = 0;
    Held = 0;
    Failed = false;
    WriteFileStart(uint16_t(DataSum));
    ReceiveEntries();
    return FinishFile({name, name});
}

void GetGroup() {
    if (FileNameDialog("(Exclude '.86G')", DirS) != 1) return;
    char name[PathMax];
    bool named = ConfirmName(DirS, ".86g", name, sizeof name);
    DrawProgress("Getting...");
    if (named) GetGroupFile(name);
}

} // namespace

bool GroupFits() {
    SumSelected();
    return CountSelected() > 0 && DataSum <= 65535;
}

Outcome GetGroupFile(const char *name) {
    NoticeWatch watch;
    if (!CreateFile(name)) {
        UnableToWrite();
        return {{{name, name, Result::Failed, Skip::None, Cause::CannotWrite}}};
    }
    return {{ReceiveGroupFile(name)}};
}

void ReceiveGroup() {
    DirS[0] = 0;
    WaitRelease();
    if (!GroupFits()) {
        Click();
        return;
    }
    GetGroup();
    HideMouse();
    ReSearchLocal();
    CloseDialog();
    ShowMouse();
    EndLink(150);
}
