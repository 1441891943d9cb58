// Start-up, the main loop and the exit.
#include "shell/main.h"
#include "console/console.h"
#include "console/mouse.h"
#include "parallel/calc.h"
#include "shell/buttons.h"
#include "shell/config.h"
#include "shell/port.h"
#include "state/front_end.h"
#include "state/signals.h"
#include "transfer/transfer.h"
#include "ui/ui.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int8_t Esc = 27, DeleteCode = 83;
constexpr int LocalList = 5, RemoteList = 9;
constexpr char ConfigName[] = "tarvik.ini";

// Linux paths have no drive: the directory, with its trailing separator, is all of it.
void SplitProgramPath(const char *argv0) {
    const char *slash = strrchr(argv0, '/');
    size_t length = slash ? size_t(slash - argv0 + 1) : 0;
    if (length + sizeof ConfigName > sizeof DirStr) // no room for the name: the current directory
        length = 0;
    DriveStr[0] = '\0';
    memcpy(DirStr, argv0, length);
    DirStr[length] = '\0';
}

bool LinesWereIdle = false;

// The calculator may begin to send whenever the main screen waits: a line pulled where both were
// released at the last look. A line that stays low (no cable on a real port) never starts one.
bool CalcCalling() {
    bool idle = LinesIdle();
    bool calling = LinesWereIdle && !idle;
    LinesWereIdle = idle;
    return calling;
}

void RightPress() {
    EraseNotice();
    key = int8_t(WhichButton(MouseX(), MouseY()));
    if (key == LocalList)
        InvertLocal();
    else if (key == RemoteList)
        InvertRemote();
    while (RightPressed()) {
    }
}

// A left press is handled once per tick while held; a tick count that has gone back by more
// than two (the hourly wrap of its low 16 bits, or midnight) must not block clicks.
void MainLoop() {
    LinesWereIdle = false;
    while (key != Esc) {
        // A notice stays until the user does something.
        if (kbhit()) {
            key = int8_t(getch());
            EraseNotice();
            if (key == DeleteCode) DeleteHit();
        }
        if (LeftPressed() && BiosTicks() > DoTime) {
            EraseNotice();
            DoCheck(MouseX(), MouseY());
            DoTime = BiosTicks();
        }
        if (RightPressed()) RightPress();
        if (CalcCalling()) ReceiveSent();
        uint16_t t = BiosTicks();
        if (t > DoTime || DoTime - t > 2) DoTime = 0;
    }
}

// Start-up from the reading of tarvik.ini on, its path in DirStr.
void StartWithConfig() {
    ReadConfig();
    InitMouse();
    textmode(16);
    SetVars();
    ShowScreen();
    PutLpt();
    PutDelay();
    SetButtons();
    PortInit();
    ShowMouse();
    ReSearchLocal();
    ReDrawLocal();
    gotoxy(73, 10);
    textcolor(8);
    cprintf("%c%c", 219, 219);
}

void RunToExit() {
    MainLoop();
    textmode(3);
    LoseVars();
    WriteConfig();
}

} // namespace

void StartUp(const char *argv0) {
    SplitProgramPath(argv0);
    strcpy(CurPath, DriveStr);
    strcat(CurPath, DirStr);
    strcat(CurPath, ConfigName);
    strcpy(DirStr, CurPath);
    StartWithConfig();
}

void SetVars() {
    RemoteRoom = Front().RemoteRoom();
    Remote = new VarType[size_t(RemoteRoom)]();
    for (int i = 0; i < RemoteRoom; i++)
        Remote[i].Name = new char[9]();
    sorter2.Name = new char[9]();
    NumRemote = 0;
    NumLocal = 0;
}

void LoseVars() {
    for (int i = 0; Remote && i < RemoteRoom; i++)
        delete[] Remote[i].Name;
    delete[] Remote;
    Remote = nullptr;
    delete[] sorter2.Name;
    sorter2.Name = nullptr;
}

void TarvikMain(const char *argv0) {
    StartUp(argv0);
    RunToExit();
}

void TarvikMainConfig(const char *configPath) {
    snprintf(DirStr, sizeof DirStr, "%s", configPath);
    StartWithConfig();
    RunToExit();
}
