#pragma once
// What getting variables into files and into a group file share: the progress dialog and the
// request conversation for one variable.
#include "shell/state.h"

#include <cstdint>

int CountSelected();                // of the calculator listing
void DrawGetting();                 // the progress dialog
void ShowGetting(const char *name); // the name in the progress bar

// Asks the calculator for var, up to the header of its data packet, whose length is then in
// GenData. False when the variable is not to be received: the link timed out, or the
// calculator refused it (that refusal is taken in and acknowledged, so the link stays in step).
bool RequestVar(const VarType &var);
// Receives the data announced by GenData into Sup, adding each byte to sum, and acknowledges
// the packet. False when the data did not arrive whole: a time-out, or a checksum that does not
// match the bytes.
bool ReceiveData(uint16_t &sum);
