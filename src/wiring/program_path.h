#pragma once
#include <string>

namespace wiring {

// The full path of the running executable, as DOS gives a program its own path.
std::string ProgramPath();

// The path the program is started with, whose folder holds tarvik.ini: the executable's own,
// unless no tarvik.ini is beside it and the program is installed (its menu entry lies in
// ../share/applications, as every install puts it) or its folder may not be written; then a
// path in configHome/tarvik, which is created if missing.
std::string StartPath(const std::string &programPath, const std::string &configHome);

} // namespace wiring
