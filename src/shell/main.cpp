// Start-up, the main loop and the exit.
#include "shell/shell.h"

void SetVars() {}
void LoseVars() {}
void TarvikMain(const char *argv0) { (void)argv0; }
