#pragma once
// tarvik.ini, at the path held in DirStr.
#include "state/state.h"

void ReadConfig();
void WriteConfig();
