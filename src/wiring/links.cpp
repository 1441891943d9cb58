#include "wiring/links.h"

#include "cables/blacklink.h"
#include "cables/byte_cable.h"
#include "cables/graylink.h"
#include "cables/silverlink.h"
#include "cables/virtual_ti86.h"
#include "wiring/calc_faults.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace wiring {

namespace {

using cables::ByteCablePort;
using cables::ByteTransport;
using cables::Opening;
using cables::Problem;
using Kind = Assignment::Kind;
using Mode = LinkPlan::Mode;

constexpr uint16_t UsualBase[pc::Ports::Count] = {0x378, 0x278, 0x3BC};
constexpr const char *VirtualName = "virtual TI-86";

std::string Device(const LinkSetting &setting, int index) {
    return setting.devDir + "/parport" + std::to_string(index);
}

std::string ProcEntry(const std::string &procDir, int index) {
    return procDir + "/parport" + std::to_string(index);
}

bool Exists(const std::string &path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::optional<uint16_t> ReportedBase(const std::string &procDir, int index) {
    std::ifstream file(ProcEntry(procDir, index) + "/base-addr");
    long base = 0;
    if (file >> base && base > 0 && base <= 0xFFFF) return uint16_t(base);
    return std::nullopt;
}

// A cable that cannot be used, told to the user once the wiring is done.
struct Unusable {
    int lpt;
    std::string device;
    Problem problem;

    std::string Description() const { return device + " unusable: " + problem.cause; }
};

// One pass of wiring the three ports.
class Wiring {
  public:
    Wiring(pc::Machine &machine, Pace pace, const LinkSetting &setting, std::set<std::string> &told)
        : machine_(machine), pace_(pace), setting_(setting), told_(told) {}

    void Run();

  private:
    const Assignment &Assigned(int lpt) const { return setting_.plan.lpt[lpt - 1]; }
    bool Free(int lpt) const {
        return Assigned(lpt).kind == Kind::Unassigned && !machine_.ports.Port(lpt) &&
               !noted_[lpt - 1];
    }
    void Attach(int lpt, uint16_t base, std::unique_ptr<pc::ParallelPort> port,
                const std::string &description);
    void Note(int lpt, const std::string &device, Problem problem);
    void WireAssigned(int lpt, const Assignment &cable);
    void WireParport(int lpt, int index);
    void WireGray(int lpt, const Assignment &cable);
    void WireBlack(int lpt, const Assignment &cable);
    void WireSilver(int lpt, int which);
    void WireByteCable(int lpt, std::unique_ptr<ByteTransport> transport);
    void WireVirtual(int lpt);
    void WireRealPorts();
    void WireSilversPluggedIn();
    void WireVirtualOnFirstFree();
    void Report() const;
    void Tell(const std::string &line) const;

    pc::Machine &machine_;
    Pace pace_;
    const LinkSetting &setting_;
    // The lines already said: wiring again says only what is new.
    std::set<std::string> &told_;
    bool noted_[pc::Ports::Count] = {};
    std::vector<Unusable> unusable_;
};

void Wiring::Attach(int lpt, uint16_t base, std::unique_ptr<pc::ParallelPort> port,
                    const std::string &description) {
    machine_.ports.Attach(lpt, base, std::move(port), description);
    noted_[lpt - 1] = false;
}

void Wiring::Note(int lpt, const std::string &device, Problem problem) {
    if (setting_.problems) setting_.problems->push_back({lpt, device, problem});
    unusable_.push_back({lpt, device, std::move(problem)});
    machine_.ports.NoteUnusable(lpt, unusable_.back().Description());
    noted_[lpt - 1] = true;
}

void Wiring::WireParport(int lpt, int index) {
    std::string device = Device(setting_, index);
    Opening<cables::Ppdev> opening =
        OpenPpdev(*setting_.system, device, Exists(ProcEntry(setting_.procDir, index)));
    if (!opening.port) return Note(lpt, device, opening.problem);
    // A port at its own LPT keeps the kernel's address; one moved elsewhere takes that LPT's.
    std::optional<uint16_t> reported =
        index == lpt - 1 ? ReportedBase(setting_.procDir, index) : std::nullopt;
    Attach(lpt, reported.value_or(UsualBase[lpt - 1]), std::move(opening.port), device);
}

void Wiring::WireByteCable(int lpt, std::unique_ptr<ByteTransport> transport) {
    auto port = std::make_unique<ByteCablePort>(machine_.clock(), std::move(transport),
                                                pace_ == Pace::Fast);
    std::string description = port->Describe();
    Attach(lpt, UsualBase[lpt - 1], std::move(port), description);
}

void Wiring::WireGray(int lpt, const Assignment &cable) {
    Opening<ByteTransport> opening = cables::OpenGrayLink(cable.path, cable.baud);
    if (!opening.port) return Note(lpt, "GrayLink " + cable.path, opening.problem);
    WireByteCable(lpt, std::move(opening.port));
}

void Wiring::WireBlack(int lpt, const Assignment &cable) {
    std::string device = "BlackLink " + cable.path;
    Opening<cables::BlackLink> opening = OpenBlackLink(*setting_.modem, cable.path);
    if (!opening.port) return Note(lpt, device, opening.problem);
    if (!opening.note.empty())
        Tell("tarvik: LPT" + std::to_string(lpt) + " (" + device + "): " + opening.note + ".");
    Attach(lpt, UsualBase[lpt - 1], std::move(opening.port), device);
}

void Wiring::WireSilver(int lpt, int which) {
    Opening<ByteTransport> opening = OpenSilverLink(*setting_.usb, which);
    if (!opening.port)
        return Note(lpt, which == 1 ? "SilverLink" : "SilverLink " + std::to_string(which),
                    opening.problem);
    WireByteCable(lpt, std::move(opening.port));
}

void Wiring::WireVirtual(int lpt) {
    auto ti86 = std::make_unique<cables::VirtualTi86>(machine_.clock(), setting_.calcFolder,
                                                      setting_.calcFaults);
    ti86->SetBitMicros(pace_ == Pace::RealCalculator ? cables::VirtualTi86::RealBitMicros : 0);
    // A port whose cable cannot be used says why beside the calculator standing in for it.
    std::string unusable = noted_[lpt - 1] ? machine_.ports.Description(lpt) : "";
    std::string description =
        unusable.empty() ? VirtualName : VirtualName + (" (" + unusable + ")");
    // A calculator whose memory will not be kept still runs; the user is told so.
    if (const std::string &problem = ti86->MemoryProblem(); !problem.empty()) {
        Tell("tarvik: the virtual TI-86's memory will not be kept: " + problem);
        description += " (memory not kept: " + problem + ")";
    }
    for (const std::string &file : ti86->Skipped())
        Tell("tarvik: the virtual TI-86 leaves out " + file);
    Attach(lpt, UsualBase[lpt - 1], std::move(ti86), description);
}

void Wiring::WireAssigned(int lpt, const Assignment &cable) {
    switch (cable.kind) {
    case Kind::Parport:
        return WireParport(lpt, cable.number);
    case Kind::Silver:
        return WireSilver(lpt, cable.number);
    case Kind::Gray:
        return WireGray(lpt, cable);
    case Kind::Black:
        return WireBlack(lpt, cable);
    case Kind::Virtual:
        return WireVirtual(lpt);
    case Kind::None:
    case Kind::Unassigned:
        return;
    }
}

// Every real port the machine has, at its own LPT unless that one is assigned.
void Wiring::WireRealPorts() {
    int found = 0;
    for (int index = 0; index < pc::Ports::Count; index++) {
        int lpt = index + 1;
        if (!Exists(ProcEntry(setting_.procDir, index)) && !Exists(Device(setting_, index)))
            continue;
        found++;
        if (Free(lpt)) WireParport(lpt, index);
    }
    if (setting_.plan.mode == Mode::Parport && found == 0 && Free(1))
        Note(1, Device(setting_, 0), {"no such device", ""});
}

// The SilverLinks no assignment names, each on the next free port.
void Wiring::WireSilversPluggedIn() {
    int lpt = 1;
    int plugged = int(FindSilverLinks(*setting_.usb).size());
    for (int which = 1; which <= plugged; which++) {
        bool named = false;
        for (const Assignment &cable : setting_.plan.lpt)
            named = named || (cable.kind == Kind::Silver && cable.number == which);
        if (named) continue;
        while (lpt <= pc::Ports::Count && !Free(lpt))
            lpt++;
        if (lpt > pc::Ports::Count) return;
        WireSilver(lpt, which);
    }
}

// A port whose own cable cannot be used is free for the calculator too.
void Wiring::WireVirtualOnFirstFree() {
    for (int lpt = 1; lpt <= pc::Ports::Count; lpt++) {
        if (Assigned(lpt).kind != Kind::Unassigned || machine_.ports.Port(lpt)) continue;
        return WireVirtual(lpt);
    }
}

void Wiring::Report() const {
    for (const Unusable &port : unusable_) {
        std::string lpt = "LPT" + std::to_string(port.lpt);
        std::string line =
            "tarvik: " + lpt + " (" + port.device + ") cannot be used: " + port.problem.cause + ".";
        if (!port.problem.fix.empty()) line += " To fix it, " + port.problem.fix + ".";
        if (machine_.ports.Port(port.lpt))
            line += " " + lpt + " is the " + VirtualName + " instead.";
        else
            line += " " + lpt + " stays unconnected.";
        Tell(line);
    }
}

void Wiring::Tell(const std::string &line) const {
    if (told_.insert(line).second) *setting_.messages << line << "\n";
}

void Wiring::Run() {
    for (int lpt = 1; lpt <= pc::Ports::Count; lpt++) {
        machine_.ports.Detach(lpt);
        WireAssigned(lpt, Assigned(lpt));
    }
    Mode mode = setting_.plan.mode;
    if (mode == Mode::Auto || mode == Mode::Parport) WireRealPorts();
    if (mode == Mode::Auto) WireSilversPluggedIn();
    if (mode == Mode::Auto || mode == Mode::Virtual) WireVirtualOnFirstFree();
    Report();
}

} // namespace

uint16_t KernelBase(const std::string &procDir, int index) {
    return ReportedBase(procDir, index).value_or(UsualBase[index]);
}

void WireLinks(pc::Machine &machine, Pace pace, const LinkSetting &setting) {
    auto told = std::make_shared<std::set<std::string>>();
    Wiring(machine, pace, setting, *told).Run();
    machine.OnPortChosen(
        [&machine, pace, setting, told](int) { Wiring(machine, pace, setting, *told).Run(); });
}

bool WireLinks(pc::Machine &machine, Pace pace, const Settings &settings, std::ostream &errors,
               std::vector<PortProblem> *problems) {
    LinkSetting setting;
    setting.plan = ConfiguredLinkPlan(settings, errors);
    if (!setting.plan.readable) return false;
    setting.calcFolder = settings.calcFolder;
    setting.calcFaults = ParseFaults(settings.calcFaults, errors);
    setting.messages = &errors;
    setting.problems = problems;
    WireLinks(machine, pace, setting);
    return true;
}

CablesFound FindCables(const LinkSetting &setting) {
    CablesFound found;
    for (int index = 0; index < pc::Ports::Count; index++)
        if (Exists(ProcEntry(setting.procDir, index)) || Exists(Device(setting, index)))
            found.parallel.push_back(Device(setting, index));
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(setting.devDir, error)) {
        std::string name = entry.path().filename().string();
        // The kernel makes ttyS0.. whether a UART is there or not; its type tells.
        std::ifstream uart(setting.sysDir + "/class/tty/" + name + "/type");
        int type = 0;
        bool serial = name.starts_with("ttyUSB") || name.starts_with("ttyACM") ||
                      (name.starts_with("ttyS") && uart >> type && type != 0);
        if (serial) found.serial.push_back(entry.path().string());
    }
    std::sort(found.serial.begin(), found.serial.end());
    found.silver = FindSilverLinks(*setting.usb);
    return found;
}

} // namespace wiring
