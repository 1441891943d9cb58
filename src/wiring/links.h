#pragma once
// How the PC's printer ports are wired: to the machine's real ports, to cables on ttys and USB,
// to the virtual TI-86, or to nothing.
#include "cables/blacklink.h"
#include "cables/ppdev.h"
#include "cables/silverlink.h"
#include "cables/virtual_ti86.h"
#include "pc/machine.h"
#include "wiring/cable_kinds.h"
#include "wiring/link_plan.h"
#include "wiring/settings.h"

#include <iostream>
#include <string>
#include <vector>

namespace wiring {

// A port whose cable cannot be used: the device, as the user knows it, and why.
struct PortProblem {
    int lpt;
    std::string device; // "/dev/parport0", "GrayLink /dev/ttyUSB0", "SilverLink"
    cables::Problem problem;
};

// What the wiring looks at; the defaults are the real machine's.
struct LinkSetting {
    LinkPlan plan;                          // as TARVIK_LINK or the link file asks
    std::string calcFolder;                 // where the virtual TI-86 keeps its memory
    cables::VirtualTi86::Faults calcFaults; // as TARVIK_CALC_FAULTS asks of the virtual TI-86
    std::string devDir = "/dev";
    std::string procDir = "/proc/sys/dev/parport";
    cables::PpdevSystem *system = &cables::LinuxPpdev();
    cables::ModemSystem *modem = &cables::LinuxModem(); // the BlackLinks' ttys
    cables::UsbSystem *usb = &cables::Libusb();         // the SilverLinks
    std::ostream *messages = &std::cerr;
    std::vector<PortProblem> *problems = nullptr; // where each port found unusable is kept too
    std::string sysDir = "/sys";                  // where the serial ports show what they are
};

// Wires LPT1..3 as the plan asks, and again each time the program chooses another port, so a
// cable plugged in since is found. What a front end put in front of the ports stays there.
void WireLinks(pc::Machine &machine, Pace pace, const LinkSetting &setting);
// As the settings ask, on the real machine; what they do not understand is said on errors.
// False, with nothing wired, when the link's text or file is not readable.
bool WireLinks(pc::Machine &machine, Pace pace, const Settings &settings,
               std::ostream &errors = std::cerr, std::vector<PortProblem> *problems = nullptr);

// The cables this machine has, whether wired or not, one kind each: its parallel ports
// ("/dev/parport0"), its serial ttys, USB-serial ones included ("/dev/ttyUSB0"; a built-in
// port only where a UART answers), and the SilverLinks on its USB ("SilverLink (USB 1-4)").
struct CablesFound {
    std::vector<std::string> parallel, serial, silver;
};
CablesFound FindCables(const LinkSetting &setting);

} // namespace wiring
