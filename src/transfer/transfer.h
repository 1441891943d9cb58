#pragma once
// Every conversation with the calculator and the files they read and write.
#include "shell/state.h"

#include <cstdint>

extern int32_t FreeMem;
void ReSearchRemote();

// Variable files.
extern const uint8_t ESHeader[53];
const char *Extension(uint8_t type);   // ".86" and a letter
bool IsVarFile(const FileType &entry); // the four tests for which files are sent

void ReceiveFiles();
void SendFiles();
void ReceiveGroup();

// Screen capture.
extern uint8_t Image[16][64];
extern const uint8_t BitTable[8];
extern const uint8_t BMPHeader[62];
void ScreenShot();
void PutPixel(int x, int y, char color);
void Box(int x1, int y1, int x2, int y2, char color);
void PutBits(int x, int y, unsigned char data);
