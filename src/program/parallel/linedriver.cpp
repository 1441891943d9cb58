// The two-line bit driver: every bit is pulled, acknowledged and released in a full handshake
// on the printer port, with one time-out for the whole byte.
#include "console/console.h"
#include "parallel/calc.h"
#include "state/signals.h"

int16_t Out = 0;
int16_t In = 0;
uint16_t StartTime = 0;

namespace {

constexpr uint8_t Idle = 3, PullA = 2, PullB = 1, Both = 0;
constexpr uint8_t LineA = 0x20, LineB = 0x10, Lines = LineA | LineB;
// The control register's bits: strobe, the printer's initialise line, select-in. Between
// writes it rests with the last two set; a reset first clears them all.
constexpr uint8_t Strobe = 0x01, Initialise = 0x04, SelectIn = 0x08;
constexpr uint8_t ControlRest = Initialise | SelectIn;
constexpr unsigned ResetPauseMs = 500;
// The BIOS data area's table of the printer ports' base addresses, one word each from LPT1.
constexpr uint16_t BiosDataSegment = 0x40, LptTable = 0x08;
// A calculator left waiting within a conversation gives up on it after 2 s without a change on
// the lines; until then it ignores the start of another.
constexpr unsigned CalcGiveUpMs = 2000 + 100;
constexpr unsigned MsPerTick = 54; // of the BIOS's 18.2 ticks a second, rounded down

uint16_t WaitBegan;  // tick count at the first poll of the wait in progress
uint16_t QuietSince; // when the wait that timed out began: the calculator has not moved since
// The byte in progress, for the trace of a time-out: which way, and the bit it is at.
bool Sending;
int BitAt;

// A port that is not there has no cable either, and no waiting mends that: the conversation
// runs through at once, with nobody to wait for at its end.
void NoCable() {
    TraceEvent("nocable port=LPT%d", LptPort);
    ShowNotice(Cause::NoCable);
    TimedOut = 1;
    QuietSince = uint16_t(BiosTicks() - 0x8000); // half the count ago: long given up
}

// Checked only while a wait's condition does not hold; the first expiry latches TimedOut. The
// wait is for the lines of mask to be released, or pulled.
bool TimeUp(bool firstPoll, uint8_t mask, bool release) {
    uint16_t now = BiosTicks();
    if (firstPoll) WaitBegan = now;
    if (uint16_t(now - StartTime) <= TimeDelay) return false;
    if (!TimedOut) {
        QuietSince = WaitBegan;
        TraceTimeOut(Sending, Awaited, BitAt, mask, release,
                     unsigned(uint16_t(now - StartTime) * 1000 / 18.2065));
        TimeOut();
        TimedOut = 1;
    }
    return true;
}

// Waits until the line of mask reads high (released) or low (pulled).
void WaitLine(uint8_t mask, bool high) {
    for (bool first = true; (Receive(In) & mask) != (high ? mask : 0) && !TimeUp(first, mask, high);
         first = false) {
    }
}

// Waits for the calculator to pull a line; returns the last status read.
uint8_t WaitForBit() {
    uint8_t v;
    for (bool first = true; ((v = Receive(In)) & Lines) == Lines && !TimeUp(first, Lines, false);
         first = false) {
    }
    return v;
}

void SendBit(bool one) {
    uint8_t ack = one ? LineB : LineA; // the calculator acknowledges on the other line
    Send(one ? PullA : PullB, Out);
    WaitLine(ack, false);
    Send(Idle, Out);
    WaitLine(ack, true);
}

// A bit the calculator never began is not acknowledged: the pull would look to it like the
// start of a bit, and it would take the PC's next packet one bit out of step.
bool ReceiveBit() {
    uint8_t lines = WaitForBit() & Lines;
    if (lines == Lines) return false; // the wait ran out
    bool one = lines == LineB;
    Send(one ? PullB : PullA, Out);
    WaitLine(one ? LineA : LineB, true);
    Send(Idle, Out);
    return one;
}

} // namespace

int16_t PortAddr(int8_t Num) {
    if (Num < 1 || Num > 3) {
        dosprintf("Invalid LPT Number.");
        return 0;
    }
    return int16_t(peek(BiosDataSegment, uint16_t(LptTable + 2 * (Num - 1))));
}

void Send(uint8_t value, int16_t addr) {
    uint16_t control = uint16_t(addr + ControlOffset);
    outportb(uint16_t(addr), value);
    outportb(control, ControlRest | Strobe);
    outportb(control, ControlRest);
}

uint8_t Receive(int16_t addr) {
    return inportb(uint16_t(addr));
}

void Clr(int16_t addr) {
    Send(Both, addr);
}

void InitPort(int16_t addr) {
    uint16_t control = uint16_t(addr + ControlOffset);
    outportb(control, 0);
    outportb(control, ControlRest);
    delay(ResetPauseMs);
    outportb(control, SelectIn);
    Send(Idle, addr);
}

// A byte goes into the trace once it has crossed whole.
void ToCalc(int8_t data) {
    if (!TimedOut && Out == 0) NoCable();
    uint8_t bits = uint8_t(data);
    bool crossing = !TimedOut;
    StartTime = BiosTicks();
    Sending = true;
    for (BitAt = 0; BitAt < 8; BitAt++, bits >>= 1) {
        if (!TimedOut) SendBit(bits & 1);
    }
    if (crossing && !TimedOut) TraceByte(true, uint8_t(data));
}

uint8_t FromCalc() {
    if (!TimedOut && Out == 0) NoCable();
    uint8_t result = 0;
    bool crossing = !TimedOut;
    StartTime = BiosTicks();
    Sending = false;
    for (BitAt = 0; BitAt < 8; BitAt++) {
        if (!TimedOut) result = uint8_t(result >> 1 | (ReceiveBit() ? 0x80 : 0));
    }
    if (crossing && !TimedOut) TraceByte(false, result);
    return result;
}

void AwaitCalcGiveUp() {
    unsigned ticks = uint16_t(BiosTicks() - QuietSince);
    // The count may have just moved on when the wait began: one tick less is sure to have passed.
    unsigned quietMs = ticks > 0 ? (ticks - 1) * MsPerTick : 0;
    if (quietMs < CalcGiveUpMs) delay(CalcGiveUpMs - quietMs);
}

bool LinesIdle() {
    return (Receive(In) & Lines) == Lines;
}

Waited AwaitCalc(unsigned long ms, bool stopOnKey) {
    unsigned long waited = 0;
    uint16_t last = BiosTicks();
    while (LinesIdle()) {
        if (stopOnKey && kbhit()) {
            getch();
            return Waited::Key;
        }
        uint16_t now = BiosTicks();
        waited += uint16_t(now - last) * MsPerTick;
        last = now;
        if (ms != 0 && waited >= ms) return Waited::TimeUp;
        delay(1); // a calculator holds its first bit for up to 2 s
    }
    return Waited::Begun;
}

void EndLink(unsigned pauseMs) {
    if (TimedOut) {
        delay(pauseMs);
        AwaitCalcGiveUp();
    }
    TimedOut = 0;
    if (NoticeUp == NoticeShown::ThisConversation) NoticeUp = NoticeShown::EarlierConversation;
}

void EndConversation() {
    EndLink(150);
    Tx(0);
    Rx(0);
}
