// The PC side's file commands: deleting the chosen entries and making a directory.
#include "console/console.h"
#include "console/dosfiles.h"
#include "console/mouse.h"
#include "state/signals.h"
#include "state/state.h"
#include "ui/ui.h"

namespace {

// Drives are never deleted, whatever their selection says.
bool Chosen(const FileType &entry) {
    return entry.Selected == 1 && (entry.Type == DirEntry || entry.Type == FileEntry);
}

int CountChosen() {
    int count = 0;
    for (int i = 0; i < NumLocal; ++i)
        count += Chosen(Local[i]);
    return count;
}

// The three lines of the delete dialogs: a heading, a count and a closing line.
void ShowCountDialog(int headingCol, const char *heading, int count, const char *closing) {
    HideMouse();
    OkCancel();
    textcolor(3);
    gotoxy(headingCol, 11);
    cprintf("%s", heading);
    textcolor(4);
    gotoxy(33, 12);
    cprintf("%d", count);
    textcolor(3);
    gotoxy(27, 13);
    cprintf("%s", closing);
    ShowMouse();
}

// Deletes the chosen entries in listing order; returns how many the system refused.
int DeleteChosen() {
    textcolor(3);
    gotoxy(30, 11);
    cprintf("Deleting");
    gotoxy(27, 13);
    cprintf("%15s", "");
    int failures = 0;
    for (int i = 0; i < NumLocal; ++i) {
        if (!Chosen(Local[i])) continue;
        textcolor(4);
        gotoxy(28, 12);
        cprintf("%12.12s", Local[i].Name); // the name is cut only on screen
        int result = Local[i].Type == DirEntry ? DosRmDir(Local[i].Name) : DosUnlink(Local[i].Name);
        failures += result != 0;
    }
    return failures;
}

} // namespace

void DeleteHit() {
    int count = CountChosen();
    if (count == 0) {
        Click();
        return;
    }
    ShowCountDialog(31, "Delete", count, "selected files?");
    if (Confirmed()) {
        int failures = DeleteChosen();
        ReSearchLocal();
        LocalTop = 0;
        if (failures > 0) {
            ShowCountDialog(26, "Unable to Delete", failures, "selected files.");
            WaitChoice();
        }
    }
    CloseDialog();
}

void NewDirHit() {
    HideMouse();
    OkCancel();
    ShowMouse();
    textcolor(3);
    gotoxy(25, 11);
    cprintf("New directory name:");
    NameField();
    char DirS[13] = "";
    if (NameEntry(DirS) == 1) {
        if (DosMkDir(DirS) != 0) {
            gotoxy(25, 11);
            cprintf("     Unable to     ");
            gotoxy(20, 12);
            cprintf("      create Directory    ");
            WaitPressOrKey();
        }
        ReSearchLocal();
        LocalTop = 0;
    }
    CloseDialog();
}
