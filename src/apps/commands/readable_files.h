#pragma once
// The commands on files alone, which need no calculator: view shows what variable, group and
// backup files hold as text a person reads; pack makes a variable file from such text (or a
// picture from a PNG); split and join take a group file apart and put one together. Each
// returns the exit status: 0 all done, 1 something failed (said on standard error).
#include "apps/commands/arguments.h"

namespace apps {

int View(const Request &request);
int Pack(const Request &request);
int Split(const Request &request);
int Join(const Request &request);

} // namespace apps
