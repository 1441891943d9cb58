#pragma once
// The checks of a command's words that more than one command shares, or that take more than a
// line: each says what is wrong, or nothing.
#include "apps/commands/arguments.h"

#include <string>
#include <vector>

namespace apps {

// How the variables are chosen: by names from words[first] on, or by --all, one way.
std::string Choice(const Request &r, size_t first);
// keys as key names: unknown ones, with the names known.
std::string CheckKeys(const std::vector<std::string> &keys, const std::string &what);
// run's one program name, as it can be typed on the calculator.
std::string CheckRun(const Request &r);
// view's files, and --csv or --png, not both.
std::string CheckView(const Request &r);

} // namespace apps
