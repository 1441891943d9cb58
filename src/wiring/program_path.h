#pragma once
#include <string>

namespace wiring {

// The full path of the running executable, as DOS gives a program its own path.
std::string ProgramPath();

// The path the program is started with, whose folder holds tarvik.ini: the executable's own,
// unless no tarvik.ini is beside it and that folder may not be written (an installed program);
// then a path in configHome/tarvik, which is created if missing.
std::string StartPath(const std::string &programPath, const std::string &configHome);

} // namespace wiring
