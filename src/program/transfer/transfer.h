#pragma once
// Every conversation with the calculator and the files they read and write.
#include "state/outcome.h"
#include "state/state.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern int32_t FreeMem;
// The calculator's listing into the pane; failed when the calculator did not answer, or another
// packet cut it short (the pane shows what came all the same).
Outcome ReSearchRemote();

// Variable files.
extern const uint8_t ESHeader[53];
const char *Extension(uint8_t type);   // ".86" and a letter
bool IsVarFile(const FileType &entry); // the four tests for which files are sent

// The buttons' conversations.
void ReceiveFiles();
void SendFiles();
void ReceiveGroup();

// Their parts for a caller that chooses the variables, files and names itself (the command
// line), each telling what became of its variables and files.
// Gets var into its variable file in the current directory, asking before an existing file is
// replaced: written, skipped, or failed.
Outcome GetVariable(const VarType &var);
// The same for a variable known by its name alone, asked for straight away: its type and size
// come with the calculator's answer, and the front end names its file (NameOffer), or leaves one
// there; the cause NoSuchVariable when the calculator holds none of that name.
Outcome GetNamed(const char *name);
// Whether the selected variables make one group file: some selected, and their data in reach
// of its 16-bit length.
bool GroupFits();
// Gets the selected variables into the group file name.
Outcome GetGroupFile(const char *name);
// What a sender can tell of a variable or group file before anything of it is sent.
struct VarFileCheck {
    bool readable = false;
    const char *fault = nullptr; // why it cannot be sent right
    bool checksumWrong = false;  // whole but for its checksum, which other writers get wrong
    size_t entriesEnd = 0;       // where the entries to be sent end
    // What is sent other than it stands: bytes after its end ignored, or a file cut short (a
    // group whose getting was cancelled) of which the whole entries are sent, naming what is not.
    std::string warning;
};
VarFileCheck CheckVarFile(const char *name);
// Sends every whole entry of the variable or group file name once it is checked; one that
// cannot be read or sent right (the notice says so) fails with nothing of it sent.
Outcome SendFile(const char *name);

// What the calculator sends from its LINK menu: the variables its user chose, each into its
// variable file in the current directory, or its whole memory into a backup file.
// The window's: the calculator has begun to send while the main screen waits. The lamps show
// it; only a question (a file that exists) or a failure draws anything.
// A backup lands as backup.86b.
void ReceiveSent();
// The conversation itself, from the calculator's first packet on: each offer as it landed (the
// front end hears of each at once), complete when it ended as it should, with EOT or a backup's
// last section. With keyCancels, a key pressed between variables stops the calculator.
Outcome TakeSent(bool keyCancels);
// How each offer is named and what became of it are the front end's (state/front_end.h).

// Puts the backup loaded by LoadBackup (transfer/backup.h) on the calculator, after its user
// agrees there; waits up to waitMs (0: for ever) for that, and with keyCancels a key ends the
// wait. Failed when nothing was restored, with the cause (refused, time-out), or none for the
// key.
Outcome RestoreBackup(unsigned long waitMs, bool keyCancels);
// The send button's restore of the backup file name, asked first, under its progress dialog; a
// file that is not a whole backup is refused there with its reason.
void RestoreFile(const char *name);
bool IsBackupFile(const char *name); // a .86b

// Presses the key of code on the calculator, as its keyboard would; failed when it was not
// taken, with the cause.
Outcome PressKey(uint16_t code);

// The ready check, the least a calculator can be asked: failed when it did not acknowledge, for
// no answer, or for another (GenPack holds it).
Outcome CalcReady();

// Screen capture.
extern uint8_t Image[16][64];
extern const uint8_t BitTable[8];
extern const uint8_t BMPHeader[62];
void ScreenShot();
// Fetches the calculator's screen into Image, drawing it in the dialog's place; failed, with the
// cause, when it did not come whole.
Outcome Capture();
// Image as a monochrome bitmap file; false when it could not be written.
bool WriteBitmap(const char *filename);
void PutPixel(int x, int y, char color);
void Box(int x1, int y1, int x2, int y2, char color);
void PutBits(int x, int y, unsigned char data);
