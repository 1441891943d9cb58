#pragma once
// How the PC's printer ports are wired: to the machine's real ports, to cables on ttys and USB,
// to the virtual TI-86, or to nothing.
#include "cables/blacklink.h"
#include "cables/ppdev.h"
#include "cables/silverlink.h"
#include "cables/virtual_ti86.h"
#include "pc/machine.h"
#include "wiring/link_plan.h"

#include <iostream>
#include <string>

namespace wiring {

// What the wiring looks at; the defaults are the real machine's.
struct LinkSetting {
    LinkPlan plan;                          // as TARVIK_LINK or the link file asks
    cables::VirtualTi86::Faults calcFaults; // as TARVIK_CALC_FAULTS asks of the virtual TI-86
    std::string devDir = "/dev";
    std::string procDir = "/proc/sys/dev/parport";
    cables::PpdevSystem *system = &cables::LinuxPpdev();
    cables::ModemSystem *modem = &cables::LinuxModem(); // the BlackLinks' ttys
    cables::UsbSystem *usb = &cables::Libusb();         // the SilverLinks
    std::ostream *messages = &std::cerr;
};

// Wires LPT1..3 as the plan asks, and again each time the program chooses another port, so a
// cable plugged in since is found. In the window (headless false) the virtual TI-86 runs at a
// real calculator's pace.
void WireLinks(pc::Machine &machine, bool headless);
void WireLinks(pc::Machine &machine, bool headless, const LinkSetting &setting);

// The base address the kernel reports for parportN (index 0..2), or the usual one for that LPT.
uint16_t KernelBase(const std::string &procDir, int index);

} // namespace wiring
