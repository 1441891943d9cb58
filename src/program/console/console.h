#pragma once
// The program's console, clock, speaker and port services: the one place that touches the
// display, the keyboard, the tick count, the speaker and the I/O ports.
#include <cstdint>

void textmode(int mode); // 16: 640x350 16 colours; 3: 80x25 colour text. Clears, cursor to 1,1.
void gotoxy(int col, int row);
int wherex();
int wherey();
void textcolor(int colour); // foreground of the current attribute
void textattr(int attr);    // background * 16 + foreground
void cputs(const char *s);  // codes 7, 8, 10, 13 act; every other code is drawn as its glyph
int cprintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Standard output at the cursor, as DOS writes it in the graphics mode (light grey on black).
int dosprintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

int kbhit();
int getch();

uint16_t BiosTicks(); // low 16 bits of the BIOS tick count
void delay(unsigned ms);
void sound(unsigned hz);
void nosound();

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);
uint16_t peek(uint16_t segment, uint16_t offset);
// Says which printer port (1..3) the program is about to set up, before it reads the port's
// address, so the PC may wire that port afresh.
void ChoosePrinterPort(int lpt);

// The wire trace, when the front end writes one: each byte that crossed the link, whole, and the
// link's events. A time-out's event says where the byte stood: sending it or receiving it, at
// bit (0..7), awaiting the status lines (a mask) to be pulled or released; awaited is the
// packet expected (0: any).
void TraceByte(bool toCalc, uint8_t byte);
void TraceTimeOut(bool sending, uint8_t awaited, int bit, uint8_t lines, bool release, unsigned ms);
void TraceEvent(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The packet of command id goes again, for the resend-th time, as its receiver asked.
void TraceResend(uint8_t id, int resend);

// The BIOS pixel write (int 10h, function 0Ch, page 0).
void BiosWritePixel(int x, int y, uint8_t colour);
