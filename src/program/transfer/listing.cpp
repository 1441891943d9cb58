// The calculator's directory: its variables and free memory, fetched and sorted by type and name.
#include "console/console.h"
#include "parallel/calc.h"
#include "state/signals.h"
#include "transfer/request.h"
#include "transfer/transfer.h"

#include <algorithm>
#include <cstring>

int32_t FreeMem;

namespace {

constexpr uint8_t DirectoryRequest = 0x15;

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
    if (ReceiveInt() != sum && !TimedOut) Damaged(0, 0);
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
// listing's room go to a scratch entry, and the notice says the listing is not all. A listing
// that ends other than with EOT is cut short, and says so.
void ReceiveEntries() {
    char scratchName[9];
    VarType scratch{0, scratchName, 0, 0, 0};
    NumRemote = 0;
    RemoteHeld = 0;
    while (PacketType() == VAR) {
        VarType &entry = NumRemote < RemoteRoom ? Remote[NumRemote] : scratch;
        ReceiveEntry(entry);
        entry.Selected = 0;
        if (NumRemote < RemoteRoom) ++NumRemote;
        ++RemoteHeld;
        Rx(0);
        AckPause();
        Tx(1);
        EPacket(ACK);
        Rx(1);
        Tx(0);
    }
    if (TimedOut) return;
    if (GenPack[1] != EOT)
        Damaged(EOT, GenPack[1]);
    else if (RemoteHeld > NumRemote)
        ShowNotice(Cause::ListingFull);
}

// Its name with a to z made A to Z, nothing else changed.
void UpperName(const VarType &var, char (&name)[9]) {
    for (int i = 0; i < 9; i++) {
        char c = var.Name[i];
        name[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (!c) break;
    }
}

// By type code; within one type, by name ignoring the case of a to z, compared byte by byte as
// unsigned values.
bool Before(const VarType &a, const VarType &b) {
    if (a.Type != b.Type) return a.Type < b.Type;
    char nameA[9], nameB[9];
    UpperName(a, nameA);
    UpperName(b, nameB);
    return strcmp(nameA, nameB) < 0;
}

} // namespace

Outcome ReSearchRemote() {
    NoticeWatch watch;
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

    // Stable: equal keys keep their order of arrival. The name buffers move with their entries.
    std::stable_sort(Remote, Remote + NumRemote, Before);
    EndLink(50);
    // The window shows a listing that another packet cut short as it came; it is not the whole.
    Outcome listed;
    if (LastNotice != Cause::None && LastNotice != Cause::ListingFull)
        listed = {{}, LastNotice, 0, false};
    else if (GenPack[1] != EOT)
        listed = {{}, Cause::Damaged, 0, false};
    return listed;
}
