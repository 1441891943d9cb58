#pragma once
// The fault knobs in words, as TARVIK_CALC_FAULTS and tarvik-ti86 --faults take them:
// a comma-separated list of absent, silent-after=N, wrong-id=K, corrupt=K, garble=K, free=N,
// bit-us=N.
#include "cables/virtual_ti86.h"

#include <ostream>
#include <string_view>

namespace wiring {

// Items it does not understand are left out, each named in one line on errors, said by the
// program that was given them.
cables::VirtualTi86::Faults ParseFaults(std::string_view text, std::ostream &errors,
                                        std::string_view program = "tarvik");

} // namespace wiring
