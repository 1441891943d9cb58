#pragma once
// What stands behind each printer port, as TARVIK_LINK or the link file asks: a word for the
// ports as a whole (auto, virtual, parport, none) and assignments of single ports, separated by
// commas or lines: lpt1=parport0, lpt2=silver, lpt2=silver:2, lpt3=gray:/dev/ttyUSB0,
// lpt3=gray:/dev/ttyACM0@115200, lpt1=black:/dev/ttyS0, lpt2=virtual, lpt3=none. A # begins a
// comment that runs to the end of its line.
#include "cables/graylink.h"
#include "pc/ports.h"
#include "wiring/settings.h"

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

    static Assignment Of(Kind kind, int number = 0) {
        Assignment cable;
        cable.kind = kind;
        cable.number = number;
        return cable;
    }
    bool operator==(const Assignment &) const = default;
};

struct LinkPlan {
    // What the ports no assignment names get: every cable found and the virtual TI-86 on the
    // first port left (Auto), only the calculator (Virtual), only the machine's own printer ports
    // (Parport), or nothing (None, also when only assignments were given).
    enum class Mode { Auto, Virtual, Parport, None };

    Mode mode = Mode::Auto;
    Assignment lpt[pc::Ports::Count]; // LPT1..3
    // False when the text held nothing understood, or the link file could not be read: then no
    // port is to be wired, for a guess could have a script "succeed" against the wrong cable.
    bool readable = true;

    bool operator==(const LinkPlan &) const = default;
};

// Items it does not understand are left out, each named in one line on errors; source says
// where the text came from ("TARVIK_LINK"). Text with items but none understood is not readable,
// and the forms that would be are said too.
LinkPlan ParseLinkPlan(std::string_view text, std::string_view source, std::ostream &errors);

// The plan TARVIK_LINK gives, or else the link file (tarvik/link in the configuration folder),
// or else auto. A link file that is there but cannot be read is not readable.
LinkPlan ConfiguredLinkPlan(const Settings &settings, std::ostream &errors);
std::string LinkFilePath(const Settings &settings); // empty when there is no configuration folder

} // namespace wiring
