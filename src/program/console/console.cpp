/*
 * Connects the program's console calls to the PC object behind pc::Pc(). Text from cputs, cprintf
 * and dosprintf passes code by code through Put, which acts on control codes or draws a glyph and
 * then moves the cursor. The cursor and the current attribute are kept here and shared by these
 * calls, so output from one continues where another stopped. Keys, ticks, sound and ports are
 * handed on almost unchanged, and trace calls do nothing while pc::Trace() returns null.
 */
#include "console/console.h"

#include "pc/machine.h"
#include "pc/wire_trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr int Cols = pc::Screen::Cols, Rows = pc::Screen::Rows;
constexpr uint8_t DosAttr = 7; // what DOS's own output writes in: light grey on black
constexpr unsigned BellHz = 880, BellMs = 60;

// The cursor, shared by every kind of output; 1-based.
int CurCol = 1, CurRow = 1;
// Background in the high four bits, foreground in the low four; dosprintf ignores it and writes in
// DosAttr.
uint8_t CurAttr = 7;

// On the last row the cursor stays and the screen scrolls instead. The column is kept, so a line
// feed alone goes straight down.
void NextRow(uint8_t attr) {
    if (CurRow < Rows) {
        ++CurRow;
    } else {
        pc::Pc().screen.ScrollUp(attr);
    }
}

void Bell() {
    sound(BellHz);
    delay(BellMs);
    nosound();
}

// One code as the BIOS teletype takes it.
void Put(uint8_t code, uint8_t attr) {
    switch (code) {
    case 7:
        Bell();
        return;
    case 8:
        // Backspace erases nothing and stops at column 1 rather than returning to the row above.
        if (CurCol > 1) --CurCol;
        return;
    case 10:
        NextRow(attr);
        return;
    case 13:
        CurCol = 1;
        return;
    }
    pc::Pc().screen.PutChar(CurCol - 1, CurRow - 1, code, attr);
    // The wrap comes at once after the last column, so a glyph in the bottom right corner already
    // scrolls the screen.
    if (++CurCol > Cols) {
        CurCol = 1;
        NextRow(attr);
    }
}

// The formatted characters, a NUL that "%c" produced included.
std::string Format(const char *fmt, va_list args) {
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    // For "%d" with 42 this gives 2, and the second pass gets room for 3 with the closing NUL. A
    // negative result yields an empty string.
    int length = std::vsnprintf(nullptr, 0, fmt, args);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    va_end(again);
    return text;
}

} // namespace

void textmode(int mode) {
    pc::Pc().screen.SetMode(mode);
    CurCol = 1, CurRow = 1;
    CurAttr = 7;
}

// A place off the screen leaves the cursor where it is.
void gotoxy(int col, int row) {
    if (col < 1 || col > Cols || row < 1 || row > Rows) return;
    CurCol = col, CurRow = row;
}

int wherex() {
    return CurCol;
}
int wherey() {
    return CurRow;
}

void textcolor(int colour) {
    // Attribute 0x17 with colour 14 becomes 0x1E: the background stays.
    CurAttr = static_cast<uint8_t>((CurAttr & 0xF0) | (colour & 0x0F));
}
void textattr(int attr) {
    CurAttr = static_cast<uint8_t>(attr);
}

void cputs(const char *s) {
    for (; *s; ++s)
        Put(static_cast<uint8_t>(*s), CurAttr);
}

int cprintf(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    for (char c : text)
        Put(static_cast<uint8_t>(c), CurAttr);
    return static_cast<int>(text.size());
}

// DOS writes a line end as carriage return and line feed.
int dosprintf(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    for (char c : text) {
        // Put's line feed keeps the column, so the carriage return must be added.
        if (c == '\n') Put('\r', DosAttr);
        Put(static_cast<uint8_t>(c), DosAttr);
    }
    // Added carriage returns are not counted: "a\n" returns 2.
    return static_cast<int>(text.size());
}

int kbhit() {
    pc::Pc().PollInput();
    return pc::Pc().keyboard.HasKey();
}

int getch() {
    // Each kbhit call polls for input, which lets the empty loop end.
    while (!kbhit()) {
    }
    return pc::Pc().keyboard.TakeKey();
}

uint16_t BiosTicks() {
    return pc::Pc().Ticks();
}
void delay(unsigned ms) {
    pc::Pc().Delay(ms);
}
void sound(unsigned hz) {
    pc::Pc().Sound(static_cast<int>(hz));
}
void nosound() {
    pc::Pc().Sound(0);
}

uint8_t inportb(uint16_t port) {
    return pc::Pc().In(port);
}
void outportb(uint16_t port, uint8_t value) {
    pc::Pc().Out(port, value);
}
uint16_t peek(uint16_t segment, uint16_t offset) {
    return pc::Pc().PeekWord(segment, offset);
}
void ChoosePrinterPort(int lpt) {
    pc::Pc().ChoosePort(lpt);
    TraceEvent("open port=LPT%d cable=%s", lpt,
               pc::WireTrace::Quoted(pc::Pc().ports.Description(lpt)).c_str());
}

void TraceByte(bool toCalc, uint8_t byte) {
    using Way = pc::WireTrace::Way;
    if (pc::WireTrace *trace = pc::Trace()) trace->Byte(toCalc ? Way::ToCalc : Way::FromCalc, byte);
}

void TraceTimeOut(bool sending, uint8_t awaited, int bit, uint8_t lines, bool release,
                  unsigned ms) {
    using Way = pc::WireTrace::Way;
    pc::WireTrace *trace = pc::Trace();
    if (!trace) return;
    // A mask of both lines, as WaitForBit passes, is reported as "any".
    const char *names = lines == pc::line::StatusA ? "A" : lines == pc::line::StatusB ? "B" : "any";
    trace->TimeOut(sending ? Way::ToCalc : Way::FromCalc, awaited, bit, names, release, ms);
}

void TraceResend(uint8_t id, int resend) {
    if (pc::WireTrace *trace = pc::Trace())
        trace->Event("resend packet=" + pc::CommandName(id) + " try=" + std::to_string(resend));
}

void TraceEvent(const char *fmt, ...) {
    pc::WireTrace *trace = pc::Trace();
    // Leaving here skips the formatting too.
    if (!trace) return;
    va_list args;
    va_start(args, fmt);
    trace->Event(Format(fmt, args));
    va_end(args);
}

void BiosWritePixel(int x, int y, uint8_t colour) {
    pc::Pc().screen.SetPixel(x, y, colour);
}
