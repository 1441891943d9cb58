// Sending the selected variable and group files to the calculator, entry by entry.
#include "transfer/transfer.h"

void SendFiles() {}
