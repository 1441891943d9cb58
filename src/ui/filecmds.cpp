/*
 * Gives DeleteHit and NewDirHit empty bodies, so calling them changes nothing.
 */
#include "ui/ui.h"

void DeleteHit() {}
void NewDirHit() {}
