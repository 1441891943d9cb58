/*
 * Defines the shared FreeMem, zero at start, and an empty ReSearchRemote.
 */
#include "transfer/transfer.h"

int32_t FreeMem;

void ReSearchRemote() {}
