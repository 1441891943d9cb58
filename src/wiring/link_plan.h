#pragma once
// What stands behind each printer port, as TARVIK_LINK or the link file asks: a word for the
// ports as a whole (auto, virtual, parport) and assignments of single ports, comma-separated:
// lpt1=parport0, lpt2=silver, lpt2=silver:2, lpt3=gray:/dev/ttyUSB0,
// lpt3=gray:/dev/ttyACM0@115200, lpt1=black:/dev/ttyS0, lpt2=virtual, lpt3=none.
#include "cables/graylink.h"
#include "pc/ports.h"

#include <ostream>
#include <string>
#include <string_view>

namespace wiring {

struct Assignment {
    enum class Kind { Unassigned, Parport, Silver, Gray, Black, Virtual, None };

    Kind kind = Kind::Unassigned;
    int number = 0;   // parportN; the which-th SilverLink found, from 1
    std::string path; // the tty of a serial cable
    unsigned baud = cables::GrayLinkBaud;

    bool operator==(const Assignment &) const = default;
};

struct LinkPlan {
    // For the ports no assignment names: auto, virtual, parport, or none when only
    // assignments were given.
    std::string mode = "auto";
    Assignment lpt[pc::Ports::Count]; // LPT1..3

    bool operator==(const LinkPlan &) const = default;
};

// Items it does not understand are left out, each named in one line on errors; source says
// where the text came from ("TARVIK_LINK").
LinkPlan ParseLinkPlan(std::string_view text, std::string_view source, std::ostream &errors);

// The plan TARVIK_LINK gives, or else the link file ($XDG_CONFIG_HOME/tarvik/link, by default
// ~/.config/tarvik/link), or else auto.
LinkPlan ConfiguredLinkPlan(std::ostream &errors);
std::string LinkFilePath(); // empty when there is no configuration folder

} // namespace wiring
