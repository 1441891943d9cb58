// Dialog frames over the middle of the screen, what restores the screen under them, and the
// text entry and choice waits that the dialogs share.
#include "console/console.h"
#include "console/mouse.h"
#include "state/front_end.h"
#include "state/signals.h"
#include "ui/ui.h"

#include <cstring>

namespace {

// Draws the dialogs' fixed frame, 40 columns by 7 rows, and runs the waits for a click or a key
// inside it. A caller draws a frame, writes its text in the area left of the buttons, then waits
// with NameEntry for a name or Confirmed for a choice. Clicks and keys both end as 1 for accepted
// or 2 for cancelled. CloseDialog comes last and brings back the screen beneath.
constexpr int FrameCol = 19, FrameTop = 9, FrameBottom = 15;
// A text buffer needs 13 bytes, for these and the terminator; NameField draws as many blanks.
constexpr int MaxText = 12;
// Keys are raised by 256 to keep them apart from the click results 1 and 2: Enter is 269, Esc 283.
constexpr int EnterChoice = 256 + 13, EscChoice = 256 + 27;
constexpr const char *FrameLine =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
constexpr const char *ButtonLine = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

void StartRow(int row) {
    gotoxy(FrameCol, row);
    textattr(2);
}

void Border(int row, int left, int right) {
    StartRow(row);
    cprintf("%c%s%c", left, FrameLine, right);
}

void EmptyRow(int row) {
    StartRow(row);
    cprintf("\xB3%38s\xB3", "");
}

// A row of the button column: the message area, then a button's top, divider or bottom.
void ButtonEdge(int row, int left, int right) {
    StartRow(row);
    cprintf("\xB3%27s%c%s%c \xB3", "", left, ButtonLine, right);
}

// The label is centred in 8 columns with equal padding, 3 each side for OK and 1 for CANCEL, so
// its length must be even and at most 8 for the right border to line up.
void ButtonLabel(int row, const char *label) {
    int pad = (8 - int(strlen(label))) / 2;
    StartRow(row);
    cprintf("\xB3%27s\xB3%*s", "", pad, "");
    textattr(15);
    cprintf("%s", label);
    textattr(2);
    cprintf("%*s\xB3 \xB3", pad, "");
}

void CancelButton() {
    ButtonLabel(13, "CANCEL");
    ButtonEdge(14, 0xC0, 0xD9);
}

// A left click completed on OK (1) or CANCEL (2); 0 when none, or one elsewhere.
int ClickedChoice() {
    if (!LeftPressed()) return 0;
    // The position is read after the release, so where the pointer stands then decides, not where
    // the press began.
    WaitRelease();
    int16_t x = MouseX(), y = MouseY();
    if (InRect(x, y, OC[0])) return 1;
    if (InRect(x, y, OC[1])) return 2;
    return 0;
}

// One key of a text entry at pos: 1 accepted, 2 cancelled, 0 go on.
int8_t EditKey(int code, char *strng, int &pos) {
    switch (code) {
    case 13:
        // Only Enter terminates the text here; after Esc the buffer may hold typed characters
        // without an end.
        strng[pos] = '\0';
        return 1;
    case 27:
        return 2;
    case 8:
        if (pos > 0) {
            // Steps back, blanks the character and steps back again, so the cursor matches pos.
            cprintf("%c %c", 8, 8);
            --pos;
        }
        return 0;
    default:
        if (pos < MaxText) {
            cprintf("%c", code);
            strng[pos++] = char(code);
        }
        return 0;
    }
}

} // namespace

void OkCancel() {
    Border(FrameTop, 0xDA, 0xBF);
    ButtonEdge(10, 0xDA, 0xBF);
    ButtonLabel(11, "OK");
    // One divider serves as the bottom of OK and the top of CANCEL.
    ButtonEdge(12, 0xC3, 0xB4);
    CancelButton();
    Border(FrameBottom, 0xC0, 0xD9);
}

void Cancel() {
    Border(FrameTop, 0xDA, 0xBF);
    EmptyRow(10);
    EmptyRow(11);
    ButtonEdge(12, 0xDA, 0xBF);
    CancelButton();
    Border(FrameBottom, 0xC0, 0xD9);
}

void Blank() {
    Border(FrameTop, 0xDA, 0xBF);
    for (int row = 10; row <= 14; ++row)
        EmptyRow(row);
    Border(FrameBottom, 0xC0, 0xD9);
}

// One column wider than the frame.
void Behind() {
    for (int row = FrameTop; row <= FrameBottom; ++row)
        RestoreScreen(row, FrameCol, 59);
}

// Edits text already in strng: startpos must be its length, since the whole text is printed and
// typing goes on from there. Clicks are not looked at.
int8_t GetString(int8_t startpos, char *strng) {
    int pos = startpos;
    if (startpos > 0) cprintf("%s", strng);
    for (;;)
        if (kbhit())
            if (int8_t result = EditKey(getch(), strng, pos)) return result;
}

void SpaceFill(int8_t num) {
    for (int i = 0; i < num; ++i)
        dosprintf(" ");
}

int8_t NameEntry(char *strng) {
    int pos = 0;
    for (;;) {
        int choice = ClickedChoice();
        // A click on OK bypasses EditKey, so the text is terminated here as Enter would do it.
        if (choice == 1) strng[pos] = '\0';
        if (choice) return int8_t(choice);
        if (kbhit()) {
            int code = getch();
            // The pointer is out of the way while EditKey echoes to the screen.
            HideMouse();
            int8_t result = EditKey(code, strng, pos);
            ShowMouse();
            if (result) return result;
        }
    }
}

// Leaves the cursor on the first blank and the text colour set, so it must be the last drawing
// before the entry begins.
void NameField() {
    textcolor(8);
    gotoxy(27, 12);
    cprintf("[            ]");
    gotoxy(28, 12);
    textcolor(12);
}

int8_t FileNameDialog(const char *hint, char *strng) {
    HideMouse();
    OkCancel();
    ShowMouse();
    textcolor(3);
    gotoxy(26, 11);
    cprintf("Enter filename:");
    gotoxy(26, 13);
    cprintf("%s", hint);
    NameField();
    strng[0] = '\0';
    return NameEntry(strng);
}

// Reuses the frame already on the screen and edits strng in place, starting at its end; it must
// come in terminated and at most 12 characters long.
int8_t ExistsPrompt(char *strng) {
    HideMouse();
    textcolor(3);
    gotoxy(30, 10);
    cprintf("Exists");
    NameField();
    int8_t result = GetString(int8_t(strlen(strng)), strng);
    ShowMouse();
    return result;
}

void WaitPressOrKey() {
    // Where no user can answer, the wait would never end, so it returns at once.
    if (!UserAnswers()) return;
    for (;;) {
        if (LeftPressed()) {
            WaitRelease();
            return;
        }
        if (kbhit()) {
            getch();
            return;
        }
    }
}

void UnableToCreate() {
    textcolor(4);
    gotoxy(24, 14);
    cprintf("Unable to create file");
    WaitPressOrKey();
}

int WaitChoice() {
    for (;;) {
        if (int choice = ClickedChoice()) return choice;
        if (kbhit()) return 256 + getch();
    }
}

// Other keys are swallowed and the wait goes on.
bool Confirmed() {
    for (;;) {
        int choice = WaitChoice();
        if (choice == 1 || choice == EnterChoice) return true;
        if (choice == 2 || choice == EscChoice) return false;
    }
}

void CloseDialog() {
    HideMouse();
    // The saved screen goes back first, then the thumb and both lists over it, since their
    // contents may have changed while the dialog stood.
    Behind();
    DrawLocalThumb();
    ReDrawLocal();
    ReDrawRemote();
    ShowMouse();
}
