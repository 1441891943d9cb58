// What the calculator sends from its LINK menu. It offers each variable with VAR; the PC
// acknowledges, then clears it to send (CTS) or declines (EXIT: 02 skips this one, 01 stops the
// calculator); the data follows and is acknowledged; EOT ends the sending. A backup is one offer
// whose header announces its sections, each a DATA of its own, with no EOT after them.
#include "console/console.h"
#include "console/mouse.h"
#include "parallel/calc.h"
#include "state/front_end.h"
#include "state/signals.h"
#include "transfer/backup.h"
#include "transfer/request.h"
#include "transfer/transfer.h"
#include "transfer/varfile.h"
#include "ui/ui.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char BackupBase[] = "backup"; // the window's backups land as backup.86b

constexpr unsigned MaxOffer = 16; // room for any header the calculator sends

uint8_t Offer[MaxOffer]; // the VAR's data
char OfferName[9];
VarType Offered{0, OfferName, 0, 0, 0};
BackupHead Arriving; // when the offer is a backup
char FileName[PathMax];
char Unwritable[PathMax]; // told of once the calculator is stopped, which cannot wait for it
bool Stopping;            // the next offer is declined, and the calculator stopped
bool BackupLanded;
Outcome Taken;
// The window asks before an existing file is replaced; Esc skips the one offered.
bool AskOfferName(const VarType &var, char *name, size_t size) {
    char base[BaseNameSize];
    const char *ext = Extension(var.Type);
    if (var.Type == BackupType)
        snprintf(base, sizeof base, "%s", BackupBase);
    else
        SafeName(var, base, FileClash(var));
    snprintf(name, size, "%s%s", base, ext);
    if (!FileExists(name)) return true;
    bool replace = AskReplace(base, ext, "[Esc] to Skip", name, size);
    CloseDialog();
    return replace;
}

// What became of the offer, into its outcome and to the front end at once; the window tells of
// a file it could not write.
void Land(Result result, const char *path, Cause cause = Cause::None, Skip skip = Skip::None) {
    Item item{Offered.Type == BackupType ? "backup" : Offered.Name, path, result, skip, cause};
    if (cause == Cause::CannotWrite && UserAnswers()) UnableToWrite();
    Taken.items.push_back(item);
    Front().Landed(item);
}

void SendExit(uint8_t reason) {
    Tx(1);
    DPacket(EXIT, 1);
    SendBytes(&reason, 1);
    Tx(0);
}

// The answer to an offer instead of CTS, which the calculator acknowledges.
void Decline(uint8_t reason) {
    SendExit(reason);
    Rx(1);
    Came(ACK);
}

// In place of the acknowledgement of a damaged packet: the calculator's exchange ends there.
void Abandon() {
    Rx(0);
    if (!TimedOut) SendExit(ExitStop);
}

// A variable's size, type, name length and name (1 to 8 characters).
bool ReadVariableOffer() {
    uint8_t nlength = Offer[3];
    if (nlength < 1 || nlength > 8 || 4u + nlength > GenData) return false;
    Offered.DataSize = uint16_t(Offer[0] | Offer[1] << 8);
    Offered.NameLength = nlength;
    memcpy(OfferName, Offer + 4, nlength);
    OfferName[nlength] = 0;
    return true;
}

// The VAR's data, whose header was just read: false when it is not a whole header of a variable
// or a backup (the notice then shows). Every byte announced is taken in, so that the answer
// goes out once the calculator has finished.
bool TakeOffer() {
    uint16_t sum = 0;
    for (unsigned i = 0; i < GenData; i++) {
        uint8_t byte = FromCalc();
        if (i < MaxOffer) Offer[i] = byte;
        sum = uint16_t(sum + byte);
    }
    bool whole = ReceiveInt() == sum && !TimedOut && GenData >= 4 && GenData <= MaxOffer;
    Offered.Type = Offer[2];
    if (whole && Offered.Type == BackupType) {
        whole = GenData == BackupHeadSize && ReadHead(Offer, Arriving);
        Offered.DataSize = Arriving.Length[0];
        Offered.NameLength = 0;
        OfferName[0] = 0;
    } else if (whole) {
        whole = ReadVariableOffer();
    }
    if (!whole && !TimedOut) Damaged(VAR, VAR);
    return whole;
}

// The data packet's bytes into the file after what the caller wrote; acknowledged when whole.
bool TakeDataPacket(uint16_t &sum, uint16_t expected) {
    uint16_t size = GenData;
    bool whole = TakeData(sum);
    if (whole && size != expected) {
        Damaged(DATA, DATA);
        whole = false;
    }
    if (whole)
        AcknowledgeData(TransDelay);
    else
        Abandon();
    return whole;
}

bool TakeVariable() {
    if (!Came(DATA)) return false;
    uint16_t size = GenData, sum = 0;
    WriteFileStart(EntrySize(Offered, size));
    WriteEntryStart(Offered, size, sum);
    if (!TakeDataPacket(sum, size)) return false;
    WriteWord(sum);
    return true;
}

// Each section present, in order, as its length word and its bytes; then the sum.
bool TakeBackup() {
    uint16_t sum = 0;
    WriteBackupStart(Arriving, sum);
    for (int s = 0; s < BackupSections; s++) {
        if (!SectionPresent(Arriving, s)) continue;
        if (!Came(DATA)) return false;
        WriteSectionLength(Arriving.Length[s], sum);
        if (!TakeDataPacket(sum, Arriving.Length[s])) return false;
    }
    WriteWord(sum);
    return true;
}

// Cleared to send, the offer lands in the file opened for it; false when it did not arrive
// whole.
bool TakeOffered() {
    Tx(1);
    EPacket(CTS);
    Tx(0);
    Rx(1);
    bool whole = Came(ACK) && (Offered.Type == BackupType ? TakeBackup() : TakeVariable());
    if (!whole) {
        DropFile();
        Land(Result::Failed, FileName, FailureOf(LastNotice));
    }
    return whole;
}

void Unwritten() {
    Stopping = true;
    snprintf(Unwritable, sizeof Unwritable, "%s", FileName);
}

// The offer just acknowledged; false when the sending ends with it.
bool Answer(bool keyCancels) {
    if (keyCancels && kbhit()) {
        getch();
        Stopping = true;
    }
    if (Stopping) {
        Decline(ExitStop);
        return false;
    }
    bool backup = Offered.Type == BackupType;
    Naming offer = Front().NameOffer(Offered, FileName, sizeof FileName);
    Skip why = Skip::Exists;
    if (offer == Naming::Ask) {
        offer = AskOfferName(Offered, FileName, sizeof FileName) ? Naming::Named : Naming::Skipped;
        why = Skip::UsersChoice;
    }
    if (offer == Naming::Skipped) {
        Land(Result::Skipped, FileName, Cause::None, why);
        // A backup is the one offer: skipping it leaves nothing to go on with.
        Decline(backup ? ExitStop : ExitSkip);
        return !backup;
    }
    if (!CreateFile(FileName)) {
        Decline(ExitStop);
        Unwritten();
        return false;
    }
    Front().Progress(backup ? "backup" : Offered.Name, backup ? 0 : Offered.DataSize);
    if (!TakeOffered()) return false;
    if (KeepFile()) {
        BackupLanded = backup;
        Land(Result::Written, FileName);
    } else {
        Unwritten();
    }
    return !backup;
}

} // namespace

Outcome TakeSent(bool keyCancels) {
    NoticeWatch watch;
    Taken = {};
    Stopping = false;
    BackupLanded = false;
    Unwritable[0] = 0;
    bool ended = false;
    for (;;) {
        Rx(1);
        uint8_t id = PacketType();
        if (id == EOT && !TimedOut) {
            AcknowledgeData(TransDelay);
            ended = true;
            break;
        }
        if (id != VAR || TimedOut) {
            if (!TimedOut) Damaged(VAR, id);
            break;
        }
        if (!TakeOffer()) {
            Abandon();
            break;
        }
        AcknowledgeData(TransDelay);
        if (!Answer(keyCancels)) break;
    }
    Rx(0);
    if (Unwritable[0]) Land(Result::Failed, Unwritable, Cause::CannotWrite);
    Taken.complete = ended || BackupLanded;
    if (!Taken.complete) Taken.cause = LastNotice;
    return Taken;
}

void ReceiveSent() {
    HideMouse();
    TakeSent(true);
    ReSearchLocal();
    CloseDialog();
    ShowMouse();
    EndConversation();
}
