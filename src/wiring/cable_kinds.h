#pragma once
// Every kind of cable a port can be assigned, one row each: its word in the link plan and what
// follows the word, whether auto looks for it, what it is called and how it is opened. A new
// cable is one more row.
#include "cables/opening.h"
#include "pc/clock.h"
#include "pc/parport.h"
#include "wiring/link_plan.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wiring {

struct LinkSetting;

// Whose pace the far side keeps. Where someone watches the window (RealCalculator) the virtual
// TI-86 takes a real one's time for each bit. Where nobody does (Fast: the commands, the headless
// host) it goes as fast as the program, and a wait for a cable's bytes sleeps a little, moving a
// clock that does not follow real time on by as much.
enum class Pace { RealCalculator, Fast };

// What follows a kind's word: nothing (virtual), a number (parport0), a number after a colon or
// none for the first (silver, silver:2), a path (black:/dev/ttyS0), a path and perhaps a baud
// rate (gray:/dev/ttyACM0@115200).
enum class Takes { Nothing, Index, Which, Path, PathAndBaud };

// The port a cable is opened for.
struct Socket {
    pc::Clock &clock;
    Pace pace;
    const LinkSetting &setting;
    int lpt;
    std::string unusable; // the port's own cable that cannot be used, said beside a stand-in
};

// A port opened, or why there is none.
struct Opened {
    std::unique_ptr<pc::ParallelPort> port; // null when the cable cannot be used
    std::string description;                // the port's, or the cable's name when there is none
    uint16_t base = 0;                      // the address the port takes
    cables::Problem problem;                // why there is no port
    std::vector<std::string> told;          // lines the user is told once it is wired
};

// A cable auto found, at its own port or else (lpt 0) the next free one.
struct Found {
    Assignment cable;
    int lpt = 0;
};

struct CableKind {
    Assignment::Kind kind;
    std::string_view word;
    Takes takes;
    // Every cable of the kind plugged in; null when auto does not look for them.
    std::vector<Found> (*find)(const LinkSetting &setting);
    std::string (*title)(const Assignment &cable, const LinkSetting &setting);
    Opened (*open)(const Assignment &cable, const Socket &socket); // null: the port stays empty
};

std::span<const CableKind> CableKinds();
const CableKind *KindOf(Assignment::Kind kind); // null for Unassigned

// The base address the kernel reports for parportN (index 0..2), or the usual one for that LPT.
uint16_t KernelBase(const std::string &procDir, int index);

} // namespace wiring
