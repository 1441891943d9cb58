// The PC pane: the listing of drives, directories and files, its rows and thumb, and the
// presses that select and open entries.
#include "console/console.h"
#include "console/dosfiles.h"
#include "console/mouse.h"
#include "state/state.h"
#include "ui/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

FileType sorter;

namespace {

constexpr int NameCells = 13, PathCells = 20;
constexpr int DirectoryBit = 16, ReadOnlyOrArchive = 33;

void ShowPathLine() {
    gotoxy(11, 7);
    dosprintf("%*s", PathCells, "");
    gotoxy(11, 7);
    textcolor(3);
    size_t length = strlen(CurPath);
    cprintf("%.20s", length > PathCells ? CurPath + length - PathCells : CurPath);
}

void Append(int &act, const char *name, uint32_t size, uint8_t type) {
    FileType &entry = Local[act++];
    snprintf(entry.Name, sizeof entry.Name, "%s", name);
    entry.Size = size;
    entry.Type = type;
    entry.Selected = 0;
}

void ListDrives(int &act) {
    int current = DosGetDisk();
    for (int drive = 0; drive < 26 && act < MaxLocal; ++drive) {
        DosSetDisk(drive);
        if (DosGetDisk() == drive) {
            char name[4] = {'[', static_cast<char>('a' + drive), ']', 0};
            Append(act, name, 0, DriveEntry);
        }
    }
    DosSetDisk(current);
}

// The attribute is both the search mask and the bits an entry must have to be listed.
void ListMatches(int &act, const char *pattern, int attrib, uint8_t type) {
    DosFindType found;
    for (int done = DosFindFirst(pattern, &found, attrib); !done && act < MaxLocal;
         done = DosFindNext(&found))
        if (found.Attrib & attrib) Append(act, found.Name, found.Size, type);
}

void SortBlock(int first, int end) {
    for (int pass = first; pass < end; ++pass)
        for (int y = first; y + 1 < end; ++y)
            if (strcmp(Local[y].Name, Local[y + 1].Name) > 0) {
                sorter = Local[y];
                Local[y] = Local[y + 1];
                Local[y + 1] = sorter;
            }
}

int EntryColour(const FileType &entry) {
    if (entry.Selected) return 12;
    return entry.Type == DriveEntry ? 4 : entry.Type == DirEntry ? 3 : 8;
}

void DrawRow(int row, int i) {
    const FileType &entry = Local[i]; // past NumLocal only its colour is used
    textcolor(EntryColour(entry));
    gotoxy(11, row);
    if (i >= NumLocal) {
        dosprintf("%*s", NameCells, "");
        gotoxy(25, row);
        dosprintf("      ");
        return;
    }
    // Long Linux names are kept whole in the listing and cut only here.
    cprintf("%.13s", entry.Name);
    SpaceFill(static_cast<int8_t>(NameCells - std::min<size_t>(strlen(entry.Name), NameCells)));
    gotoxy(25, row);
    if (entry.Type != FileEntry)
        dosprintf("      ");
    else if (entry.Size < 1000000)
        cprintf("%6lu", static_cast<unsigned long>(entry.Size));
    else
        cprintf("  > 1M");
}

// The entry under pixel row y, or -1 for a row outside the list or without an entry.
int EntryAt(int y) {
    int row = (y - 112) / 14;
    if (row < 0 || row >= ListRows || LocalTop + row >= NumLocal) return -1;
    return LocalTop + row;
}

void ToggleSelection(int i) {
    if (!CtrlHeld())
        for (int k = 0; k < NumLocal; ++k)
            Local[k].Selected = 0;
    Local[i].Selected ^= 1;
}

void ShowFromTop() {
    ReSearchLocal();
    HideMouse();
    LocalTop = 0;
    ReDrawLocal();
    ShowMouse();
}

// The second press of a double press: opens a drive or directory, or selects a file again.
void Open(int j) {
    FileType &entry = Local[j];
    if (entry.Type == DriveEntry) {
        DosSetDisk(entry.Name[1] - 'a');
        ShowFromTop();
    } else if (entry.Type == DirEntry) {
        DosChDir(entry.Name);
        ShowFromTop();
    } else {
        ToggleSelection(j);
        HideMouse();
        ReDrawLocal();
        ShowMouse();
    }
}

} // namespace

void GetPath(char *path) {
    char dir[PathMax - 3] = ""; // room for "X:\" in front
    int drive = DosGetDisk();
    DosGetCurDir(drive, dir, sizeof dir);
    snprintf(path, PathMax, "%c:\\%s", 'A' + drive, dir);
}

void ReSearchLocal() {
    GetPath(CurPath);
    ShowPathLine();
    int act = 0;
    ListDrives(act);
    int dirStart = act;
    ListMatches(act, "*.*", DirectoryBit, DirEntry);
    int fileStart = act;
    ListMatches(act, SearchPattern, ReadOnlyOrArchive, FileEntry);
    NumLocal = static_cast<int16_t>(act);
    SortBlock(dirStart, fileStart);
    SortBlock(fileStart, NumLocal);
    // Files may have gone behind the program's back; the list must not scroll past its end.
    if (LocalTop > NumLocal - ListRows)
        LocalTop = int16_t(NumLocal > ListRows ? NumLocal - ListRows : 0);
}

void ReDrawLocal() {
    MoveThumb(32, LocalBox, ThumbPos(LocalTop, NumLocal));
    for (int row = 9; row <= 20; ++row)
        DrawRow(row, LocalTop + row - 9);
}

void DrawLocalThumb() {
    textcolor(8);
    gotoxy(32, 10 + LocalBox);
    cprintf("%c%c", 219, 219);
}

void LocalClick(int x, int y) {
    (void)x;
    HideMouse();
    int i = EntryAt(y);
    if (i >= 0 && Local[i].Type != DriveEntry) {
        ToggleSelection(i);
        ReDrawLocal();
    }
    ShowMouse();
    WaitRelease();
    DoTime = BiosTicks();
    while (BiosTicks() < static_cast<uint16_t>(DoTime + 3)) {
        if (LeftPressed()) {
            int j = EntryAt(MouseY());
            if (j >= 0) Open(j);
            break;
        }
    }
    WaitRelease();
}

void InvertLocal() {
    for (int i = 0; i < NumLocal; ++i)
        if (Local[i].Type == FileEntry) Local[i].Selected ^= 1;
    HideMouse();
    ReDrawLocal();
    ShowMouse();
}
