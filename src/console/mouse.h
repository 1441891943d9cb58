#pragma once
// The program's wrappers over the int 33h mouse driver. Truth values are 1 or 0.

void InitMouse();
void ShowMouse();
void HideMouse();
int MouseX();
int MouseY();
int LeftPressed();
int RightPressed();
int MiddlePressed();
int LeftReleased();
int RightReleased();
int MiddleReleased();
void SetMousePos(int x, int y);
void SetMouseSpeed(int x, int y);
void SetBoundaries(int x1, int y1, int x2, int y2);
void SetExclusion(int x1, int y1, int x2, int y2);
void ResetMouse();
