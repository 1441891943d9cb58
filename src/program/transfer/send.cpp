// Sending the selected variable and group files to the calculator, entry by entry.
#include "console/console.h"
#include "console/dosfiles.h"
#include "console/mouse.h"
#include "parallel/calc.h"
#include "state/front_end.h"
#include "state/signals.h"
#include "transfer/request.h"
#include "transfer/transfer.h"
#include "transfer/varfile.h"
#include "ui/ui.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr long LengthAt = FileStartSize - 2; // the data section's length, after the header

long EntriesEnd; // of the file being sent: where the entries it sends end
uint8_t LastOne;
long MemPos;     // where the current entry begins
uint16_t Jumper; // its header length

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

// From the file to the link, then their sum, and the calculator's answer; the bytes are kept
// until then, for a packet the calculator asks for again goes again.
void SendData() {
    std::vector<uint8_t> data(sorter2.DataSize);
    // The file was checked whole before; what cannot be read now goes as zeros, as announced.
    if (fread(data.data(), 1, data.size(), Sup) < data.size()) clearerr(Sup);
    SendBytes(data.data(), sorter2.DataSize);
    Rx(1);
    Tx(0);
    Delivered(DATA, data.data(), sorter2.DataSize);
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
    Rx(0);
    Tx(1);
    EPacket(EOT);
    Tx(0);
    return true;
}

// Reads the header of the entry at the current position; the file was checked whole before.
void ReadEntryHeader() {
    MemPos = ftell(Sup);
    Jumper = ReadWord();
    sorter2.DataSize = ReadWord();
    sorter2.Type = uint8_t(fgetc(Sup));
    sorter2.NameLength = uint8_t(fgetc(Sup));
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
    ReadEntryHeader();
    ShowName();
    fseek(Sup, MemPos + Jumper + 4, SEEK_SET);
    if (!SendEntry()) return false;
    if (MemPos + Jumper + 4 + sorter2.DataSize >= EntriesEnd) LastOne = 1;
    return true;
}

// The file's bytes, up to one more than the longest variable or group file holds; false when
// it cannot be read.
bool ReadAll(FILE *file, std::vector<uint8_t> &bytes) {
    bytes.resize(FileStartSize + 65535 + 2 + 1);
    rewind(file);
    bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
    return !ferror(file);
}

uint16_t WordAt(const std::vector<uint8_t> &bytes, size_t at) {
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// The entries of [55, end) walked back to back, each with a name of 1 to 8 characters.
struct Walk {
    size_t wholeEnd = FileStartSize; // where the whole ones end
    const char *fault = nullptr;     // why the walk stopped short of end
    bool cut = false;                // only because an entry runs past end
    std::string cutName;             // that entry's name, when it is there
};

Walk WalkEntries(const std::vector<uint8_t> &bytes, size_t end) {
    Walk walk;
    for (size_t &at = walk.wholeEnd; at < end;) {
        if (at + 6 > end) {
            walk.cut = true;
            break;
        }
        uint16_t header = WordAt(bytes, at), size = WordAt(bytes, at + 2);
        uint8_t nameLength = bytes[at + 5];
        if (nameLength < 1 || nameLength > 8) {
            walk.fault = "a name that is not 1 to 8 characters";
            return walk;
        }
        if (header < nameLength + 4u) {
            walk.fault = "an entry's header is shorter than its name";
            return walk;
        }
        size_t next = at + header + 4 + size;
        if (next > end) {
            walk.cut = true;
            if (at + 6 + nameLength <= end)
                walk.cutName.assign(bytes.begin() + long(at + 6),
                                    bytes.begin() + long(at + 6 + nameLength));
            break;
        }
        at = next;
    }
    if (walk.cut) walk.fault = "an entry runs past its length";
    return walk;
}

uint16_t SumOf(const std::vector<uint8_t> &bytes, size_t end) {
    uint16_t sum = 0;
    for (size_t i = FileStartSize; i < end; i++)
        sum = uint16_t(sum + bytes[i]);
    return sum;
}

// A file its length announces whole: its entries must fill the data section, and what follows
// its checksum is no part of it.
void CheckWhole(const std::vector<uint8_t> &bytes, size_t end, VarFileCheck &check) {
    Walk walk = WalkEntries(bytes, end);
    check.fault = end == FileStartSize ? "no variable in it" : walk.fault;
    if (check.fault) return;
    check.entriesEnd = end;
    check.checksumWrong = SumOf(bytes, end) != WordAt(bytes, end);
    if (end + 2 < bytes.size()) check.warning = "what follows its end is ignored";
}

// A file shorter than its length says, as a group cut short is left: the entries written, then
// their sum. Its whole entries are sent; the one cut off, and what was never written, are not.
void CheckCut(const std::vector<uint8_t> &bytes, size_t end, VarFileCheck &check) {
    Walk walk = WalkEntries(bytes, bytes.size());
    if (walk.fault && !walk.cut) {
        check.fault = walk.fault;
        return;
    }
    if (walk.wholeEnd == FileStartSize) {
        check.fault = "shorter than its length says";
        return;
    }
    check.entriesEnd = walk.wholeEnd;
    bool summed = walk.wholeEnd + 2 == bytes.size();
    check.checksumWrong = summed && SumOf(bytes, walk.wholeEnd) != WordAt(bytes, walk.wholeEnd);
    check.warning = "cut short: its whole variables are sent; ";
    if (!summed && !walk.cutName.empty())
        check.warning += walk.cutName + ", cut off, and what follows it are left out";
    else
        check.warning += "the " + std::to_string(end - walk.wholeEnd) +
                         " bytes its length announces after them are left out";
}

// Only the signature's first 8 bytes are taken for it: other writers put other bytes after them.
VarFileCheck CheckFile(FILE *file) {
    VarFileCheck check;
    std::vector<uint8_t> bytes;
    check.readable = ReadAll(file, bytes);
    if (!check.readable) return check;
    if (bytes.empty()) {
        check.fault = "empty";
    } else if (bytes.size() < 8 || !std::equal(ESHeader, ESHeader + 8, bytes.begin())) {
        check.fault = "no **TI86** signature";
    } else if (bytes.size() < FileStartSize + 2) {
        check.fault = "too short";
    } else if (size_t end = FileStartSize + WordAt(bytes, LengthAt); end + 2 <= bytes.size()) {
        CheckWhole(bytes, end, check);
    } else {
        CheckCut(bytes, end, check);
    }
    return check;
}

// Which of the files sent the notice is about, until a press or a key, where a user sits to
// read it.
void NotSent(const char *name) {
    if (!UserAnswers()) return;
    Blank();
    textcolor(4);
    gotoxy(24, 11);
    cprintf("Not a TI-86 variable file:");
    textcolor(12);
    gotoxy(24, 12);
    cprintf("%.32s", name);
    WaitPressOrKey();
    DrawProgress("Sending...");
}

} // namespace

VarFileCheck CheckVarFile(const char *name) {
    FILE *file = DosOpenRead(name);
    if (!file) return {};
    VarFileCheck check = CheckFile(file);
    fclose(file);
    return check;
}

Outcome SendFile(const char *name) {
    NoticeWatch watch;
    Item item{name, name};
    Sup = DosOpenRead(name); // never waits on a FIFO or device that has taken the name
    if (!Sup) {
        item.cause = Cause::CannotRead;
        return {{item}};
    }
    VarFileCheck check = CheckFile(Sup);
    bool whole = check.readable && !check.fault;
    if (whole) {
        LastOne = 0;
        EntriesEnd = long(check.entriesEnd);
        fseek(Sup, FileStartSize, SEEK_SET);
        const char *slash = strrchr(name, '/');
        Front().Progress(slash ? slash + 1 : name, uint64_t(EntriesEnd - FileStartSize));
        while (!LastOne && HandleEntry()) {
        }
    } else if (check.readable) {
        ShowNotice(Cause::NotVarFile);
        NotSent(name);
    }
    fclose(Sup);
    Sup = nullptr;
    item.cause = !check.readable ? Cause::CannotRead : LastNotice;
    item.code = watch.Code();
    if (item.cause == Cause::None) item.result = Result::Written;
    return {{item}};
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
        if (!IsVarFile(Local[i]))
            continue;
        else if (IsBackupFile(Local[i].Name))
            RestoreFile(Local[i].Name);
        else
            SendFile(Local[i].Name);
    ReSearchLocal();
    CloseDialog();
    EndConversation();
    ShowMouse();
}
