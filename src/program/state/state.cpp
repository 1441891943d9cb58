// The shared state with its start-up values.
#include "state/state.h"
#include "state/front_end.h"

FileType Local[MaxLocal];
int16_t NumLocal = 0, LocalTop = 0, LocalBox = 1;
VarType *Remote = nullptr;
int16_t RemoteRoom = MaxRemote, NumRemote = 0, RemoteTop = 0, RemoteBox = 1;
int32_t RemoteHeld = 0;
VarType sorter2;
float FloatTemp = 0;

uint16_t TimeDelay = 73;
int8_t LptPort = 1;
int16_t TransDelay = 0;
char SearchPattern[12] = "";
uint8_t TimedOut = 0;
Cause LastNotice = Cause::None;
uint8_t LastRefusal = 0;
DamageType LastDamage = {0, 0};
NoticeShown NoticeUp = NoticeShown::No;
uint16_t DoTime = 0;
int8_t key = 0;
char DriveStr[3] = "";
char DirStr[PathMax] = "";
char CurPath[PathMax] = "";
FILE *Sup = nullptr;

RectType B[19];
RectType OC[2];

namespace {

// The address of this object is what Installed starts with and returns to, so Front() has an
// object to call before any front end is installed.
FrontEnd WindowsWays;
FrontEnd *Installed = &WindowsWays;

// A fresh entry, its name buffer given back first so that no start leaks the last one's.
void ClearVar(VarType &var) {
    delete[] var.Name;
    var = VarType{};
}

} // namespace

FrontEnd &Front() {
    return *Installed;
}

void UseFrontEnd(FrontEnd &front) {
    // Only the address is kept: front must outlive its use here, until another is installed or
    // ResetState runs.
    Installed = &front;
}

bool UserAnswers() {
    return Installed->HowAnswered() == Answers::ByUser;
}

void ResetState() {
    Installed = &WindowsWays;
    for (FileType &entry : Local)
        entry = FileType{};
    NumLocal = 0;
    LocalTop = 0;
    LocalBox = 1;
    // RemoteRoom must still be the count SetVars allocated with, so it is reset only after this
    // loop. After LoseVars, Remote is null and nothing is freed twice.
    for (int i = 0; Remote && i < RemoteRoom; i++)
        ClearVar(Remote[i]);
    delete[] Remote;
    Remote = nullptr;
    RemoteRoom = MaxRemote;
    NumRemote = 0;
    RemoteHeld = 0;
    RemoteTop = 0;
    RemoteBox = 1;
    ClearVar(sorter2);
    FloatTemp = 0;

    // These repeat the initialisers above; change both together.
    TimeDelay = 73;
    LptPort = 1;
    TransDelay = 0;
    SearchPattern[0] = '\0';
    TimedOut = 0;
    LastNotice = Cause::None;
    LastRefusal = 0;
    LastDamage = {0, 0};
    NoticeUp = NoticeShown::No;
    DoTime = 0;
    // MainLoop runs until key is Esc, so a 27 left from the last run would end the next at once.
    key = 0;
    DriveStr[0] = '\0';
    DirStr[0] = '\0';
    CurPath[0] = '\0';
    Sup = nullptr;

    for (RectType &rect : B)
        rect = RectType{};
    for (RectType &rect : OC)
        rect = RectType{};
}

int InRect(int16_t x, int16_t y, const RectType &R) {
    // Edges are inside: x1 = 5, x2 = 8 covers four columns.
    return R.x1 <= x && x <= R.x2 && R.y1 <= y && y <= R.y2;
}
