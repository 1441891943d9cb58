// The calculator's screen: fetched, drawn at its true size and saved as a monochrome bitmap.
#include "console/console.h"
#include "console/mouse.h"
#include "parallel/calc.h"
#include "state/signals.h"
#include "transfer/transfer.h"
#include "transfer/varfile.h"
#include "ui/ui.h"

#include <cstdio>

uint8_t Image[16][64];
const uint8_t BitTable[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
const uint8_t BMPHeader[62] = {
    'B',  'M',  0x3E, 0x04, 0, 0, // 1086 bytes
    0,    0,    0,    0,          // reserved
    62,   0,    0,    0,          // pixel data offset
    40,   0,    0,    0,          // information header size
    128,  0,    0,    0,          // width
    64,   0,    0,    0,          // height: positive, rows bottom-up
    1,    0,                      // planes
    1,    0,                      // bits per pixel
    0,    0,    0,    0,          // no compression
    0x00, 0x04, 0,    0,          // 1024 bytes of pixels
    0xCE, 0x0E, 0,    0,          // 3790 pixels per metre across
    0xC4, 0x0E, 0,    0,          // 3780 pixels per metre down
    0,    0,    0,    0,          // colours used: all
    0,    0,    0,    0,          // important colours: all
    0xFF, 0xFF, 0xFF, 0x00,       // entry 0: white
    0x00, 0x00, 0x00, 0x00,       // entry 1: black
};

void PutPixel(int x, int y, char color) {
    BiosWritePixel(x, y, uint8_t(color));
}

void Box(int x1, int y1, int x2, int y2, char color) {
    for (int x = x1; x <= x2; x++) {
        PutPixel(x, y1, color);
        PutPixel(x, y2, color);
    }
    for (int y = y1; y <= y2; y++) {
        PutPixel(x1, y, color);
        PutPixel(x2, y, color);
    }
}

void PutBits(int x, int y, unsigned char data) {
    for (int n = 7; n >= 0; n--)
        PutPixel(x + n, y, (data & BitTable[n]) ? 0 : 7);
}

namespace {

// Draws each byte as it arrives; a time-out stops the picture after that byte. A whole picture
// is acknowledged, as the calculator expects, even one its checksum shows damaged.
void ReadImage() {
    uint16_t sum = 0;
    for (int y = 0; y < 64; y++)
        for (int c = 0; c < 16; c++) {
            Image[c][y] = FromCalc();
            sum = uint16_t(sum + Image[c][y]);
            PutBits(200 + 8 * c, 129 + y, Image[c][y]);
            if (TimedOut) return;
        }
    if (ReceiveInt() != sum && !TimedOut) Damaged(0, 0);
    Rx(0);
    Tx(1);
    EPacket(ACK);
    Tx(0);
}

void Save() {
    char DirS[13];
    if (FileNameDialog("(Exclude '.BMP')", DirS) != 1) return;
    char filename[sizeof DirS + 4];
    if (ConfirmName(DirS, ".bmp", filename, sizeof filename)) WriteBitmap(filename);
}

} // namespace

Outcome Capture() {
    NoticeWatch watch;
    Tx(1);
    EPacket(SCR);
    Rx(1);
    PacketType();
    PacketType();
    Tx(0);
    ReadImage();
    Rx(0);
    Outcome captured;
    if (LastNotice != Cause::None) captured = {{}, LastNotice, 0, false};
    return captured;
}

// The old file of that name goes only once the new one is whole.
bool WriteBitmap(const char *filename) {
    if (!CreateFile(filename)) {
        UnableToCreate();
        return false;
    }
    fwrite(BMPHeader, 1, sizeof BMPHeader, Sup);
    for (int y = 63; y >= 0; y--)
        for (int c = 0; c < 16; c++)
            fputc(Image[c][y], Sup);
    bool kept = KeepFile();
    if (!kept) UnableToCreate();
    ReSearchLocal();
    return kept;
}

void ScreenShot() {
    WaitRelease();
    HideMouse();
    OkCancel();
    textcolor(15);
    gotoxy(49, 13);
    cprintf(" SAVE ");
    Box(199, 128, 329, 193, 2);
    bool captured = !Capture().Failed();
    if (!captured) { // no picture worth keeping: the lower button only closes, as CANCEL
        textcolor(15);
        gotoxy(49, 13);
        cprintf("CANCEL");
    }
    ShowMouse();
    if (WaitChoice() == 2 && captured) Save();
    CloseDialog();
    EndLink(0);
}
