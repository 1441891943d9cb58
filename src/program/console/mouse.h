#pragma once
// The program's wrappers over the int 33h mouse driver. Truth values are 1 or 0.
#include <cstdint>

void InitMouse();
void ShowMouse();
void HideMouse();
int16_t MouseX();
int16_t MouseY();
int16_t LeftPressed();
int16_t RightPressed();
int16_t MiddlePressed();
int16_t LeftReleased();
int16_t RightReleased();
int16_t MiddleReleased();
void SetMousePos(int16_t x, int16_t y);
void SetMouseSpeed(int16_t x, int16_t y);
void SetBoundaries(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SetExclusion(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ResetMouse();

// Polls until the left button is let go, as every command does before it acts on a click.
void WaitRelease();
