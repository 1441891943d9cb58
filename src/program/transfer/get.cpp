// Getting the selected calculator variables into one variable file each.
#include "console/console.h"
#include "console/mouse.h"
#include "parallel/calc.h"
#include "state/front_end.h"
#include "state/signals.h"
#include "transfer/request.h"
#include "transfer/transfer.h"
#include "transfer/varfile.h"
#include "ui/ui.h"

#include <cstdio>
#include <cstring>

namespace {

char FileName[PathMax];

// Asks before an existing file is replaced; false cancels the rest of the operation.
bool AskName(const VarType &var, const char *base, const char *ext) {
    if (!AskReplace(base, ext, "[Esc] to Cancel transmission", FileName, sizeof FileName))
        return false;
    DrawProgress("Getting...");
    ShowGetting(var.Name);
    return true;
}

// The file is written beside the old one and replaces it only when every byte came.
Item ReceiveFile(const VarType &var, const NoticeWatch &watch) {
    Item item{var.Name, FileName};
    if (!CreateFile(FileName)) {
        UnableToWrite();
        item.cause = Cause::CannotWrite;
        return item;
    }
    uint16_t sum = 0;
    bool whole = RequestVar(var);
    if (whole) {
        uint16_t size = GenData;
        WriteFileStart(EntrySize(var, size));
        WriteEntryStart(var, size, sum);
        whole = ReceiveData(sum);
    }
    if (!whole) {
        DropFile();
        item.cause = FailureOf(LastNotice);
        item.code = watch.Code();
        return item;
    }
    WriteWord(sum);
    if (KeepFile()) {
        item.result = Result::Written;
    } else {
        UnableToWrite();
        item.cause = Cause::CannotWrite;
    }
    return item;
}

// A file left alone (Esc at its question) ends the getting; one that could not be written was
// said, and the getting goes on with the next.
bool Ends(const Outcome &got) {
    return got.items.front().result == Result::Skipped;
}

void GetSelected() {
    for (int i = 0; i < NumRemote; i++) {
        if (!Remote[i].Selected) continue;
        if (kbhit()) {
            getch();
            return;
        }
        if (Ends(GetVariable(Remote[i])) || !ReadyForNext()) return;
    }
}

} // namespace

Outcome GetVariable(const VarType &var) {
    char base[BaseNameSize];
    NoticeWatch watch;
    ShowGetting(var.Name);
    int clash = ListedClash(var);
    SafeName(var, base, clash);
    VarFileName(var, FileName, sizeof FileName, clash);
    if (FileExists(FileName) && !AskName(var, base, Extension(var.Type))) {
        Skip why = UserAnswers() ? Skip::UsersChoice : Skip::Exists;
        return {{{var.Name, FileName, Result::Skipped, why}}};
    }
    Front().Progress(var.Name, var.DataSize);
    return {{ReceiveFile(var, watch)}};
}

void ReceiveFiles() {
    WaitRelease();
    if (CountSelected() > 0) {
        HideMouse();
        DrawProgress("Getting...");
        GetSelected();
        ReSearchLocal();
        CloseDialog();
        ShowMouse();
    } else {
        Click();
    }
    EndLink(150);
}
