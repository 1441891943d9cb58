// What the transfers of variables share, and the request conversation for one variable.
#include "transfer/request.h"

#include "console/console.h"
#include "parallel/calc.h"
#include "state/front_end.h"
#include "state/signals.h"
#include "transfer/varfile.h"
#include "ui/ui.h"

#include <cstdio>
#include <cstring>

namespace {

bool Answered; // the calculator answered the last request

// The data and checksum of the packet whose header was just read; its first byte, or 0.
uint8_t TakeRefusal() {
    uint8_t first = 0;
    for (unsigned i = 0; i < GenData; i++) { // more than WasteBytes' 32767 may be announced
        uint8_t byte = FromCalc();
        if (i == 0) first = byte;
    }
    WasteBytes(2);
    return first;
}

// A refusal in place of VAR is for a variable the calculator does not have; one in place of
// anything else gives its reason.
void NameRefusal(uint8_t id, uint8_t reason) {
    LastRefusal = reason;
    if (id == VAR)
        ShowNotice(Cause::NoSuchVariable);
    else if (reason == ExitMemoryFull)
        ShowNotice(Cause::NoRoom);
    else
        ShowNotice(Cause::Refused);
}

// Sends the request for var and takes the calculator's answer up to its VAR's header, which
// GenData announces; false when the calculator refused it.
bool Ask(const VarType &var) {
    Tx(1);
    DPacket(REQ, uint16_t(var.NameLength + 4));
    SendVarHeader(var.DataSize, var.Type, var.NameLength, var.Name, 0);
    Tx(0);
    Rx(1);
    Expect(ACK);
    Answered = !TimedOut;
    return !Refused(VAR, TransDelay);
}

} // namespace

// A negative pause read from the configuration waits nothing.
void Acknowledge(int16_t pauseMs) {
    if (pauseMs > 0) delay(unsigned(pauseMs));
    Tx(1);
    EPacket(ACK);
}

void AcknowledgeData(int16_t pauseMs) {
    Rx(0);
    Acknowledge(pauseMs);
    Tx(0);
}

void DrawProgress(const char *title) {
    Blank();
    gotoxy(34, 11);
    textcolor(3);
    cprintf("%s", title);
    gotoxy(33, 12);
    textcolor(8);
    cprintf("[         ]");
    gotoxy(27, 14);
    cprintf("Press any key to Cancel");
}

// Once the link has timed out every packet reads as nothing, and only says so again.
void Unexpected(uint8_t id) {
    if (TimedOut)
        TimeOut();
    else
        Damaged(id, GenPack[1]);
}

void Expect(uint8_t id) {
    Awaited = id;
    if (PacketType() != id) Unexpected(id);
}

bool Came(uint8_t id) {
    Awaited = id;
    if (PacketType() == id && !TimedOut) return true;
    if (!TimedOut) Damaged(id, GenPack[1]);
    return false;
}

bool Delivered(int8_t id, const uint8_t *data, uint16_t n) {
    Awaited = ACK;
    uint8_t answer = AnswerTo(id, data, n);
    if (answer == ACK && !TimedOut) return true;
    if (TimedOut) return false;
    if (answer == ERR)
        ShowNotice(Cause::Garbled);
    else
        Damaged(ACK, answer);
    return false;
}

bool Refused(uint8_t id, int16_t pauseMs) {
    Awaited = id;
    if (PacketType() != EXIT) {
        if (GenPack[1] != id) Unexpected(id);
        return false;
    }
    NameRefusal(id, TakeRefusal());
    AcknowledgeData(pauseMs);
    return true;
}

void UnableToWrite() {
    Blank();
    UnableToCreate();
}

int CountSelected() {
    int count = 0;
    for (int i = 0; i < NumRemote; i++)
        count += Remote[i].Selected != 0;
    return count;
}

void ShowGetting(const char *name) {
    gotoxy(34, 12);
    textcolor(12);
    cprintf("%8s", name);
}

bool RequestVar(const VarType &var) {
    if (!Ask(var)) return false;
    WasteBytes(int16_t(GenData));
    WasteBytes(2);
    return AcceptOffer();
}

bool AskByName(VarType &var) {
    if (!Ask(var)) return false;
    if (GenPack[1] != VAR || TimedOut) return false;
    uint8_t fields[3] = {};
    uint16_t sum = 0;
    for (unsigned i = 0; i < GenData; i++) {
        uint8_t byte = FromCalc();
        if (i < sizeof fields) fields[i] = byte;
        sum = uint16_t(sum + byte);
    }
    bool whole = ReceiveInt() == sum && GenData >= sizeof fields && !TimedOut;
    if (!whole && !TimedOut) TimeOut();
    var.DataSize = uint16_t(fields[0] | fields[1] << 8);
    var.Type = fields[2];
    return whole;
}

bool AcceptOffer() {
    Rx(0);
    Acknowledge(TransDelay);
    EPacket(CTS);
    Tx(0);
    Rx(1);
    Expect(ACK);
    Expect(DATA);
    Rx(0);
    return !TimedOut;
}

// An EOT where the calculator waits for its VAR's acknowledgement ends the exchange.
void DeclineOffer() {
    Rx(0);
    Tx(1);
    EPacket(EOT);
    Tx(0);
}

bool ReadyForNext() {
    if (!TimedOut) return true;
    if (!Answered) return false;
    AwaitCalcGiveUp();
    TimedOut = 0;
    return true;
}

bool TakeData(uint16_t &sum) {
    uint16_t size = GenData, dataSum = 0;
    Rx(1);
    for (unsigned i = 0; i < size; i++) {
        uint8_t byte = FromCalc();
        PutByte(byte, sum);
        dataSum += byte;
    }
    Rx(0);
    Rx(1);
    bool whole = ReceiveInt() == dataSum && !TimedOut;
    if (!whole && !TimedOut) Damaged(0, 0);
    return whole;
}

bool ReceiveData(uint16_t &sum) {
    bool whole = TakeData(sum);
    AcknowledgeData(TransDelay);
    return whole;
}

bool AskReplace(const char *base, const char *ext, const char *escText, char *name, size_t size) {
    if (!UserAnswers()) {
        snprintf(name, size, "%s%s", base, ext);
        return Front().HowAnswered() == Answers::Replace;
    }
    char copy[13];
    snprintf(copy, sizeof copy, "%s", base);
    Blank();
    gotoxy(34, 10);
    textcolor(3);
    cprintf("File Exists");
    gotoxy(32, 11);
    cprintf("Enter new name");
    gotoxy(32, 12);
    textcolor(8);
    cprintf("[            ]");
    gotoxy(27, 13);
    cprintf("[Enter] to overwrite");
    gotoxy(27, 14);
    cprintf("%s", escText);
    gotoxy(33, 12);
    textcolor(12);
    if (GetString(int8_t(strlen(copy)), copy) != 1) return false;
    snprintf(name, size, "%s%s", copy, ext);
    return true;
}
