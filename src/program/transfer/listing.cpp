// The calculator's directory: its variables and free memory, fetched and sorted by type and name.
#include "console/console.h"
#include "parallel/calc.h"
#include "shell/link.h"
#include "transfer/request.h"
#include "transfer/transfer.h"

#include <cstdlib>
#include <cstring>

int32_t FreeMem;

namespace {

constexpr uint8_t DirectoryRequest = 0x15;

// The two working copies of the names being compared.
char *NameA, *NameB;

// The pause before each acknowledgement; a negative delay read from the file waits nothing.
void AckPause() {
    delay(1);
    delay(TransDelay > 0 ? TransDelay : 0);
}

// Takes in the n data bytes of the packet whose header was just read, and its checksum; data
// that do not match it show the notice.
void ReceiveChecked(uint8_t *data, int n) {
    uint16_t sum = 0;
    for (int i = 0; i < n; i++) {
        data[i] = FromCalc();
        sum = uint16_t(sum + data[i]);
    }
    if (ReceiveInt() != sum && !TimedOut) TimeOut();
}

void ReceiveFreeMemory() {
    uint8_t MemBytes[3];
    ReceiveChecked(MemBytes, 3);
    FreeMem = MemBytes[0] * 65536L + MemBytes[2] * 256L + MemBytes[1];
    gotoxy(67, 7);
    textcolor(8);
    cprintf("%5lu", static_cast<unsigned long>(FreeMem));
}

// A VAR's 12 bytes: size, type, name length and the name padded to 8.
void ReceiveEntry(VarType &entry) {
    uint8_t header[12];
    ReceiveChecked(header, sizeof header);
    entry.DataSize = uint16_t(header[0] | header[1] << 8);
    entry.Type = header[2];
    entry.NameLength = header[3];
    memcpy(entry.Name, header + 4, 8);
    entry.Name[entry.NameLength < 8 ? entry.NameLength : 8] = 0;
}

// Every VAR is read and acknowledged so the calculator reaches its end; entries past the
// listing's room go to a scratch entry. A listing that ends other than with EOT is cut short,
// and says so.
void ReceiveEntries() {
    char scratchName[9];
    VarType scratch{0, scratchName, 0, 0, 0};
    NumRemote = 0;
    while (PacketType() == VAR) {
        VarType &entry = NumRemote < MaxRemote ? Remote[NumRemote] : scratch;
        ReceiveEntry(entry);
        entry.Selected = 0;
        if (NumRemote < MaxRemote) ++NumRemote;
        Rx(0);
        AckPause();
        Tx(1);
        EPacket(ACK);
        Rx(1);
        Tx(0);
    }
    if (GenPack[1] != EOT && !TimedOut) TimeOut();
}

void UpperCase(char *name) {
    for (; *name; ++name)
        if (*name >= 'a' && *name <= 'z') *name = static_cast<char>(*name - 'a' + 'A');
}

bool NameGreater(int y) {
    strcpy(NameA, Remote[y].Name);
    strcpy(NameB, Remote[y + 1].Name);
    UpperCase(NameA);
    UpperCase(NameB);
    return strcmp(NameA, NameB) > 0;
}

bool TypeGreater(int y) {
    return Remote[y].Type > Remote[y + 1].Type;
}

// The name buffers stay with their slots; only what they hold moves.
void CopyEntry(VarType &to, const VarType &from) {
    strcpy(to.Name, from.Name);
    to.DataSize = from.DataSize;
    to.Type = from.Type;
    to.NameLength = from.NameLength;
}

void ExchangeSort(bool (*greater)(int y)) {
    for (int pass = 0; pass < NumRemote; ++pass)
        for (int y = 0; y + 1 < NumRemote; ++y)
            if (greater(y)) {
                CopyEntry(sorter2, Remote[y]);
                CopyEntry(Remote[y], Remote[y + 1]);
                CopyEntry(Remote[y + 1], sorter2);
            }
}

} // namespace

void ReSearchRemote() {
    NameA = static_cast<char *>(malloc(9));
    NameB = static_cast<char *>(malloc(9));

    Tx(1);
    DPacket(REQ, 5);
    SendVarHeader(0, DirectoryRequest, 0, "", 0);
    Tx(0);

    Rx(1);
    Expect(ACK);
    Expect(DATA);
    ReceiveFreeMemory();
    Rx(0);
    AckPause();
    Tx(1);
    EPacket(ACK);
    Tx(0);

    Rx(1);
    ReceiveEntries();
    Rx(0);
    Tx(1);
    EPacket(ACK);
    Tx(0);

    // Names first, then the stable sort by type keeps the name order within each type.
    ExchangeSort(NameGreater);
    ExchangeSort(TypeGreater);
    EndLink(50);
    free(NameA);
    free(NameB);
}
