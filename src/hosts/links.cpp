/*
 * Decides what sits on the emulated PC's parallel ports: real ports, the virtual TI-86 or nothing.
 * Environment variables override the default settings, then the mode picks the path. Mode
 * "virtual" attaches the emulated calculator to LPT1 without looking for devices; the others try
 * each real port and collect those that fail to open. Messages about these wait until all ports
 * have been tried, because what becomes of LPT1 in auto mode depends on whether any port was
 * usable.
 */
#include "hosts/links.h"

#include "ti86/faults.h"
#include "ti86/virtual_ti86.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace hosts {

namespace {

constexpr uint16_t UsualBase[pc::Ports::Count] = {0x378, 0x278, 0x3BC};
constexpr const char *VirtualName = "virtual TI-86";

std::string Device(const LinkSetting &setting, int index) {
    return setting.devDir + "/parport" + std::to_string(index);
}

std::string ProcEntry(const LinkSetting &setting, int index) {
    return setting.procDir + "/parport" + std::to_string(index);
}

bool Exists(const std::string &path) {
    std::error_code ignored;
    // The error_code overload does not throw, so a path that cannot be examined counts as absent.
    return std::filesystem::exists(path, ignored);
}

void AttachVirtual(pc::Machine &machine, bool headless, const std::string &description,
                   const LinkSetting &setting) {
    auto ti86 = std::make_unique<ti86::VirtualTi86>(
        machine.clock(), ti86::DefaultFolder(),
        ti86::ParseFaults(setting.calcFaults, *setting.messages));
    ti86->SetBitMicros(headless ? 0 : ti86::VirtualTi86::RealBitMicros);
    machine.ports.Attach(1, UsualBase[0], std::move(ti86), description);
}

struct Unusable {
    int lpt;
    std::string device;
    PpdevProblem problem;

    std::string Description() const { return device + " unusable: " + problem.cause; }
};

struct RealPorts {
    int found = 0, usable = 0;
    std::vector<Unusable> unusable;
};

// Attaches every real port the machine has and notes the ones that cannot be used.
RealPorts WireRealPorts(pc::Machine &machine, const LinkSetting &setting) {
    RealPorts ports;
    for (int index = 0; index < pc::Ports::Count; index++) {
        int lpt = index + 1;
        std::string device = Device(setting, index);
        bool kernelHasPort = Exists(ProcEntry(setting, index));
        // Either sign is enough: a port listed under procDir without a device node still counts as
        // found, so its failure to open is reported rather than passed over.
        if (!kernelHasPort && !Exists(device)) continue;
        ports.found++;
        PpdevOpening opening = OpenPpdev(*setting.system, device, kernelHasPort);
        if (opening.port) {
            machine.ports.Attach(lpt, KernelBase(setting.procDir, index), std::move(opening.port),
                                 device);
            ports.usable++;
        } else {
            ports.unusable.push_back({lpt, device, opening.problem});
            machine.ports.NoteUnusable(lpt, ports.unusable.back().Description());
        }
    }
    return ports;
}

void Report(const LinkSetting &setting, const Unusable &port, const std::string &outcome) {
    std::ostream &out = *setting.messages;
    out << "tarvik: LPT" << port.lpt << " (" << port.device
        << ") cannot be used: " << port.problem.cause << ".";
    if (!port.problem.fix.empty()) out << " To fix it, " << port.problem.fix << ".";
    out << " " << outcome << "\n";
}

LinkSetting FromEnvironment(LinkSetting setting) {
    if (const char *faults = std::getenv("TARVIK_CALC_FAULTS")) setting.calcFaults = faults;
    const char *mode = std::getenv("TARVIK_LINK");
    // Unset and empty are treated alike: the mode already in setting stays.
    if (!mode || !*mode) return setting;
    setting.mode = mode;
    if (setting.mode != "auto" && setting.mode != "virtual" && setting.mode != "parport") {
        *setting.messages << "tarvik: TARVIK_LINK=" << setting.mode
                          << " is not one of auto, virtual or parport; using auto.\n";
        setting.mode = "auto";
    }
    return setting;
}

} // namespace

uint16_t KernelBase(const std::string &procDir, int index) {
    std::ifstream file(procDir + "/parport" + std::to_string(index) + "/base-addr");
    long base = 0;
    // Reads the first number as decimal, so 888 gives 0x378. A missing file, 0 or a value too
    // large for 16 bits falls back to the usual base for that index.
    if (file >> base && base > 0 && base <= 0xFFFF) return uint16_t(base);
    return UsualBase[index];
}

void WireLinks(pc::Machine &machine, bool headless) {
    WireLinks(machine, headless, FromEnvironment(LinkSetting{}));
}

void WireLinks(pc::Machine &machine, bool headless, const LinkSetting &setting) {
    if (setting.mode == "virtual") {
        AttachVirtual(machine, headless, VirtualName, setting);
        return;
    }
    RealPorts real = WireRealPorts(machine, setting);
    // With no port found there is nothing to report, so an entry for LPT1 is made up to tell the
    // user why it is unconnected.
    if (setting.mode == "parport" && real.found == 0) {
        real.unusable.push_back({1, Device(setting, 0), {"no such device", ""}});
        machine.ports.NoteUnusable(1, real.unusable.back().Description());
    }
    // One usable port on any LPT keeps the virtual calculator away: if LPT1 fails but LPT2 opens,
    // LPT1 stays unconnected.
    bool virtualOnLpt1 = setting.mode == "auto" && real.usable == 0;
    for (const Unusable &port : real.unusable) {
        bool replaced = virtualOnLpt1 && port.lpt == 1;
        Report(setting, port,
               replaced ? "LPT1 is the virtual TI-86 instead."
                        : "LPT" + std::to_string(port.lpt) + " stays unconnected.");
    }
    if (virtualOnLpt1) {
        // Fetched before AttachVirtual gives LPT1 its new description, so that an earlier note
        // about the real port survives in brackets after the virtual name.
        std::string unusable = machine.ports.Description(1);
        AttachVirtual(machine, headless,
                      unusable.empty() ? VirtualName : VirtualName + (" (" + unusable + ")"),
                      setting);
    }
}

} // namespace hosts
