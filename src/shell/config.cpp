// tarvik.ini: the four settings, read at start-up and written at exit.
#include "shell/shell.h"

void ReadConfig() {}
void WriteConfig() {}
