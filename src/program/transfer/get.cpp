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

// The file is written beside the old one and replaces it only when every byte came. False when
// it cannot be written, which ends the getting.
bool ReceiveFile(const VarType &var) {
    if (!CreateFile(FileName)) {
        UnableToWrite();
        return false;
    }
    if (!RequestVar(var)) {
        DropFile();
        return true;
    }
    uint16_t size = GenData, sum = 0;
    WriteFileStart(EntrySize(var, size));
    WriteEntryStart(var, size, sum);
    if (!ReceiveData(sum)) {
        DropFile();
        return true;
    }
    WriteWord(sum);
    if (KeepFile()) return true;
    UnableToWrite();
    return false;
}

void GetSelected() {
    for (int i = 0; i < NumRemote; i++) {
        if (!Remote[i].Selected) continue;
        if (kbhit()) {
            getch();
            return;
        }
        if (!GetVariable(Remote[i]) || !ReadyForNext()) return;
    }
}

} // namespace

bool GetVariable(const VarType &var) {
    char base[BaseNameSize];
    ShowGetting(var.Name);
    SafeName(var, base);
    VarFileName(var, FileName, sizeof FileName);
    if (FileExists(FileName) && !AskName(var, base, Extension(var.Type))) return false;
    Front().Progress(var.Name, var.DataSize);
    return ReceiveFile(var);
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
