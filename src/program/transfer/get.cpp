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

void CannotWrite(Item &item) {
    UnableToWrite();
    item.cause = Cause::CannotWrite;
}

// Into the file CreateFile began beside the old one, which it replaces only when every byte
// came: the data of var, once requested has asked for it.
void FinishFile(const VarType &var, bool requested, Item &item, const NoticeWatch &watch) {
    uint16_t sum = 0;
    bool whole = requested;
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
        return;
    }
    WriteWord(sum);
    if (KeepFile())
        item.result = Result::Written;
    else
        CannotWrite(item);
}

Item ReceiveFile(const VarType &var, const NoticeWatch &watch) {
    Item item{var.Name, FileName};
    if (CreateFile(FileName))
        FinishFile(var, RequestVar(var), item, watch);
    else
        CannotWrite(item);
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
    int clash = FileClash(var);
    SafeName(var, base, clash);
    VarFileName(var, FileName, sizeof FileName, clash);
    if (FileExists(FileName) && !AskName(var, base, Extension(var.Type))) {
        Skip why = UserAnswers() ? Skip::UsersChoice : Skip::Exists;
        return {{{var.Name, FileName, Result::Skipped, why}}};
    }
    Front().Progress(var.Name, var.DataSize);
    return {{ReceiveFile(var, watch)}};
}

// The calculator's names are of 1 to 8 characters: another is none of them.
Outcome GetNamed(const char *name) {
    NoticeWatch watch;
    Item item{name, ""};
    char asked[9]; // up to 8 characters and the terminator, as a listed name
    if (snprintf(asked, sizeof asked, "%s", name) >= int(sizeof asked) || !*asked) {
        item.cause = Cause::NoSuchVariable;
        return {{item}};
    }
    VarType var{ByNameType, asked, uint8_t(strlen(asked)), 0, 0};
    if (!AskByName(var)) {
        item.cause = FailureOf(LastNotice);
        item.code = watch.Code();
        return {{item}};
    }
    bool named = Front().NameOffer(var, FileName, sizeof FileName) == Naming::Named;
    item.path = FileName;
    if (!named) {
        DeclineOffer();
        item.result = Result::Skipped;
        item.skip = Skip::Exists;
    } else if (!CreateFile(FileName)) {
        DeclineOffer();
        CannotWrite(item);
    } else {
        Front().Progress(var.Name, var.DataSize);
        FinishFile(var, AcceptOffer(), item, watch);
    }
    return {{item}};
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
