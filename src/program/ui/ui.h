#pragma once
// The main screen, dialogs, the two panes and the file commands.
#include <cstdint>

void ShowScreen();
void RestoreScreen(int row, int firstCol, int lastCol); // the main screen's fixed content there
void PutLpt();
void PutDelay();

// Dialog frames over rows 9..15, columns 19..58, and what restores the screen under them.
void OkCancel();
void Cancel();
void Blank();
void Behind();
int8_t GetString(int8_t startpos, char *strng); // 1 Enter, 2 Esc
void SpaceFill(int8_t num);
// The name entry of the OK/CANCEL dialogs: up to 12 characters typed at the cursor into
// strng (13 bytes, starting empty); OK or Enter accepts (1), CANCEL or Esc cancels (2).
int8_t NameEntry(char *strng);
// The empty name field "[            ]" at row 12, the cursor on it and colour 12 for typing.
void NameField();
// The file-name dialog: OkCancel, "Enter filename:", the hint below it, then NameEntry.
int8_t FileNameDialog(const char *hint, char *strng);
// "Exists" over the dialog and the name again for editing, from the keyboard: GetString's result.
int8_t ExistsPrompt(char *strng);
// A left click (after its release) or a key (read and dropped) closes a notice; with nobody
// there to answer, nothing waits.
void WaitPressOrKey();
// "Unable to create file" in the dialog, until a click or a key.
void UnableToCreate();
// Removes a dialog: Behind, the PC pane's thumb again, both panes redrawn.
void CloseDialog();
// Waits for a left click on OK (1) or CANCEL (2), or a key (its code is returned as 256 + code).
int WaitChoice();
// The OK/CANCEL question's answer: OK or Enter confirms, CANCEL or Esc cancels; other keys are
// ignored.
bool Confirmed();

// What both list panes share: the thumb's position for a top index, its move to a new
// position in the track at column col, and the Ctrl test of a list press.
int16_t ThumbPos(int16_t top, int16_t count);
void MoveThumb(int col, int16_t &box, int16_t pos);
int CtrlHeld();

// The PC pane.
void ReSearchLocal();
void ReDrawLocal();
void LocalClick(int x, int y);
void InvertLocal();
void GetPath(char *path);
void DrawLocalThumb(); // the thumb again at LocalBox, after a dialog covered it

// The calculator pane.
const char *TypeText(uint8_t type); // 8 characters
void ReDrawRemote();
void RemoteClick(int x, int y);
void InvertRemote();

// File commands.
void DeleteHit();
void NewDirHit();
