// The main screen and its two setting fields.
#include "ui/ui.h"

void ShowScreen() {}
void PutLpt() {}
void PutDelay() {}
