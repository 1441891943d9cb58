#pragma once
// The program as a whole: start-up, the main loop until Esc, and the run's global state.
#include "state/state.h"

// The program: start-up, main loop until Esc, exit. argv0 is the program's own full path.
void TarvikMain(const char *argv0);
// The same with tarvik.ini kept elsewhere by the host: configPath is the file's full path.
void TarvikMainConfig(const char *configPath);
// Its start-up alone: tarvik.ini read, the screen drawn, the port set up, the PC listed.
void StartUp(const char *argv0);

void SetVars();
void LoseVars();
