// Sending the selected variable and group files to the calculator, entry by entry.
#include "console/console.h"
#include "console/dosfiles.h"
#include "console/mouse.h"
#include "parallel/calc.h"
#include "shell/buttons.h"
#include "shell/link.h"
#include "transfer/request.h"
#include "transfer/transfer.h"
#include "ui/ui.h"

namespace {

uint16_t DataLength; // of the file being sent
uint8_t LastOne;
long MemPos;     // where the current entry begins
uint16_t Jumper; // its header length
uint16_t checksum;
long FileSize; // no entry may reach beyond it

uint16_t ReadWord() {
    int low = fgetc(Sup);
    int high = fgetc(Sup);
    return uint16_t(uint8_t(low) | uint8_t(high) << 8);
}

int CountSendable() {
    int count = 0;
    for (int i = 0; i < NumLocal; i++)
        count += IsVarFile(Local[i]);
    return count;
}

// Offers the entry. False when the calculator refused it; the refusal has been taken in and
// named. Any other unexpected reply carries on as if the calculator were ready.
bool Offer() {
    Tx(1);
    DPacket(RTS, sorter2.NameLength + 4);
    SendVarHeader(sorter2.DataSize, sorter2.Type, sorter2.NameLength, sorter2.Name, 0);
    Tx(0);
    Rx(1);
    Expect(ACK);
    return !Refused(CTS, 0);
}

// Straight from the file to the link, byte by byte, then their sum.
void SendData() {
    for (unsigned i = 0; i < sorter2.DataSize; i++) {
        uint8_t byte = uint8_t(fgetc(Sup));
        ToCalc(int8_t(byte));
        checksum += byte;
    }
    SendInt(checksum);
}

// The conversation of one entry; the file stands at its first data byte. False when the link
// timed out before the data, which abandons the file.
bool SendEntry() {
    if (!Offer()) {
        fseek(Sup, sorter2.DataSize, SEEK_CUR);
        return true;
    }
    Tx(1);
    Rx(0);
    EPacket(ACK);
    DPacket(DATA, sorter2.DataSize);
    if (TimedOut) return false;
    SendData();
    Rx(1);
    Tx(0);
    Expect(ACK);
    Rx(0);
    Tx(1);
    EPacket(EOT);
    Tx(0);
    return true;
}

// Reads the header of the entry at the current position. False when it does not describe an
// entry with a name of 1 to 8 characters that lies wholly inside the file, which ends the file.
// An entry takes at least four bytes, so the walk always comes to the end.
bool ReadEntryHeader() {
    MemPos = ftell(Sup);
    if (MemPos + 6 > FileSize) return false;
    Jumper = ReadWord();
    sorter2.DataSize = ReadWord();
    sorter2.Type = uint8_t(fgetc(Sup));
    sorter2.NameLength = uint8_t(fgetc(Sup));
    return sorter2.NameLength >= 1 && sorter2.NameLength <= 8 &&
           MemPos + 6 + sorter2.NameLength <= FileSize &&
           MemPos + Jumper + 4 + sorter2.DataSize <= FileSize;
}

void ShowName() {
    gotoxy(34, 12);
    cprintf("         ");
    gotoxy(34, 12);
    textcolor(12);
    for (int i = 0; i < sorter2.NameLength; i++) {
        sorter2.Name[i] = char(fgetc(Sup));
        cprintf("%c", sorter2.Name[i]);
    }
}

// One entry of the open file; false ends the file.
bool HandleEntry() {
    if (kbhit()) {
        getch();
        return false;
    }
    checksum = 0;
    if (!ReadEntryHeader()) return false;
    ShowName();
    fseek(Sup, MemPos + Jumper + 4, SEEK_SET);
    if (!SendEntry()) return false;
    if (MemPos + uint16_t(sorter2.DataSize + Jumper + 4) >= uint16_t(55 + DataLength)) LastOne = 1;
    return true;
}

} // namespace

bool SendFile(const char *name) {
    LastOne = 0;
    Sup = DosOpenRead(name); // never waits on a FIFO or device that has taken the name
    if (!Sup) return false;
    fseek(Sup, 0, SEEK_END);
    FileSize = ftell(Sup);
    fseek(Sup, 53, SEEK_SET);
    DataLength = ReadWord();
    if (FileSize >= 55)
        while (!LastOne && HandleEntry()) {
        }
    fclose(Sup);
    Sup = nullptr;
    return true;
}

void SendFiles() {
    WaitRelease();
    if (CountSendable() == 0) {
        Click();
        return;
    }
    HideMouse();
    DrawProgress("Sending...");
    for (int i = 0; i < NumLocal; i++)
        if (IsVarFile(Local[i])) SendFile(Local[i].Name);
    ReSearchLocal();
    CloseDialog();
    EndLink(150);
    Tx(0);
    Rx(0);
    ShowMouse();
}
