#pragma once
// Every setting the environment gives, read in this one place: what stands behind the printer
// ports (TARVIK_LINK), the virtual TI-86's folder and faults (TARVIK_CALC_DIR,
// TARVIK_CALC_FAULTS), the wire trace's file (TARVIK_TRACE), and the user's folders for
// configuration and data (XDG_CONFIG_HOME, XDG_DATA_HOME, HOME, or the home directory from the user
// database when HOME is unset).
#include <string>

namespace wiring {

struct Settings {
    std::string link;       // TARVIK_LINK; empty when unset
    std::string calcFolder; // TARVIK_CALC_DIR, or tarvik/ti86 in the data folder; absolute
    std::string calcFaults; // TARVIK_CALC_FAULTS; empty when unset
    std::string configHome; // $XDG_CONFIG_HOME, or ~/.config; empty when there is no home
    std::string trace = {}; // TARVIK_TRACE, absolute; empty when unset
};

// The environment's settings now. A relative TARVIK_CALC_DIR or TARVIK_TRACE is taken from the
// current directory, so they are read where the program started, before it moves anywhere; a
// relative XDG_* folder is ignored, as XDG asks.
Settings ReadSettings();

} // namespace wiring
