// Dialog frames over the middle of the screen, what restores the screen under them, and text entry.
#include "ui/ui.h"

void OkCancel() {}
void Cancel() {}
void Blank() {}
void Behind() {}
int8_t GetString(int8_t startpos, char *strng) { (void)startpos; (void)strng; return 2; }
void SpaceFill(int8_t num) { (void)num; }
int8_t NameEntry(char *strng) { (void)strng; return 2; }
void CloseDialog() {}
int WaitChoice() { return 2; }
