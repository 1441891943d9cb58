#pragma once
// The records and the module-level state that several parts of the program share.
#include <climits>
#include <cstdint>
#include <cstdio>

#include "state/causes.h"

struct RectType {
    int16_t x1, y1, x2, y2;
};
int InRect(int16_t x, int16_t y, const RectType &R);

// One entry of the PC listing. Names are kept whole (a cut name could not be opened).
struct FileType {
    char Name[NAME_MAX + 1];
    uint32_t Size;
    uint8_t Type; // DriveEntry, DirEntry or FileEntry
    uint8_t Selected;
};
constexpr uint8_t DriveEntry = 0, DirEntry = 1, FileEntry = 2;

// One entry of the calculator listing; Name points to a 9-byte buffer given by SetVars.
struct VarType {
    uint8_t Type;
    char *Name;
    uint8_t NameLength;
    uint16_t DataSize;
    uint8_t Selected;
};

constexpr int MaxLocal = 300, MaxRemote = 200, ListRows = 12;
constexpr int PathMax = PATH_MAX + 4; // "C:\" and the Linux path

extern FileType Local[MaxLocal];
extern int16_t NumLocal, LocalTop, LocalBox;
// The calculator listing: room for RemoteRoom entries, the front end's room given by SetVars.
extern VarType *Remote;
extern int16_t RemoteRoom, NumRemote, RemoteTop, RemoteBox;
extern int32_t RemoteHeld; // the variables the calculator listed, NumRemote of them kept
extern VarType sorter2;
extern float FloatTemp;

extern uint16_t TimeDelay;
extern int8_t LptPort;
extern int16_t TransDelay;
extern char SearchPattern[12];
extern uint8_t TimedOut;
// The cause the link notice shows (state/causes.h). The last one shown stays here after the
// notice is erased, for the conversation under way to put in its outcome.
extern Cause LastNotice;
// The reason byte of the last refusal the calculator sent (ExitStop, ExitSkip, ExitMemoryFull).
extern uint8_t LastRefusal;
// What the last damaged packet was: the command expected and the one that came; the same twice
// for one that cannot be as it came (a header that does not hold, a wrong length); both 0 for
// data whose checksum does not match them.
struct DamageType {
    uint8_t expected, came;
};
extern DamageType LastDamage;
// Whether a notice is on the screen, and whose: the conversation under way's, or one a finished
// conversation left there, which stays until the user's next click or key or the next
// conversation.
enum class NoticeShown : uint8_t { No, ThisConversation, EarlierConversation };
extern NoticeShown NoticeUp;
extern uint16_t DoTime;
extern int8_t key;
extern char DriveStr[3];
extern char DirStr[PathMax];
extern char CurPath[PathMax];
extern FILE *Sup;

extern RectType B[19];
extern RectType OC[2];

// Puts every shared variable, and the window's front end, back to its start-up value (the program
// can be started again in one process, as the tests do).
void ResetState();
