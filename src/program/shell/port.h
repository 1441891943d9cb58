#pragma once
// The link's set-up: the port LptPort names, at start-up and after a change.
#include "state/state.h"

void PortInit();
