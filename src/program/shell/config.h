#pragma once
// tarvik.ini, at the path held in DirStr.
#include "shell/state.h"

void ReadConfig();
void WriteConfig();
