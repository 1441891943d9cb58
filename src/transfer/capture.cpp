// The calculator's screen: fetched, drawn at its true size and saved as a monochrome bitmap.
#include "transfer/transfer.h"

uint8_t Image[16][64];
const uint8_t BitTable[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
const uint8_t BMPHeader[62] = {};

void ScreenShot() {}
void PutPixel(int, int, char) {}
void Box(int, int, int, int, char) {}
void PutBits(int, int, unsigned char) {}
