#pragma once
#include <string>

namespace hosts {

// The full path of the running executable, as DOS gives a program its own path.
std::string ProgramPath();

} // namespace hosts
