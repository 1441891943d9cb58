#pragma once
// tarvik check: what a user runs first when the link fails. A line for each step, with its
// result and, where it fails, the one next step: the cables this machine has and which port
// uses each; then for the chosen port its cable (there, permitted, held by no other program, its
// lines idle) and the calculator behind it (the ready check, then its screen, which shows a
// cable that damages bytes).
#include "pc/machine.h"
#include "wiring/links.h"

#include <ostream>
#include <vector>

namespace apps {

// Checks LPT lpt of machine, wired from setting (its cables found there too) with problems
// what the wiring found unusable; the program has started. True when a calculator answered
// whole.
bool CheckLink(pc::Machine &machine, const wiring::LinkSetting &setting,
               const std::vector<wiring::PortProblem> &problems, int lpt, std::ostream &out);

} // namespace apps
