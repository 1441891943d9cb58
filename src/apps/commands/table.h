#pragma once
// The commands tarvik takes, one row each: the parser, the help text and the dispatch follow it.
#include "apps/commands/arguments.h"

#include <span>

namespace apps {

std::span<const Command> CommandTable();

} // namespace apps
