/*
 * Defines sorter and the pane's functions, of which only GetPath acts, emptying path.
 */
#include "shell/state.h"
#include "ui/ui.h"

FileType sorter;

void ReSearchLocal() {}
void ReDrawLocal() {}
void LocalClick(int, int) {}
void InvertLocal() {}
void GetPath(char *path) { path[0] = 0; }
void DrawLocalThumb() {}
