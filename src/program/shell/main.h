#pragma once
// The program as a whole: start-up, the main loop until Esc, and the run's global state.
#include "shell/state.h"

// The program: start-up, main loop until Esc, exit. argv0 is the program's own full path.
void TarvikMain(const char *argv0);
// Its start-up alone: tarvik.ini read, the screen drawn, the port set up, the PC listed.
void StartUp(const char *argv0);

void SetVars();
void LoseVars();
