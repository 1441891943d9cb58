/*
 * TypeText gives eight spaces for every type; the other functions do nothing.
 */
#include "shell/state.h"
#include "ui/ui.h"

const char *TypeText(uint8_t) { return "        "; }
void ReDrawRemote() {}
void RemoteClick(int, int) {}
void InvertRemote() {}
