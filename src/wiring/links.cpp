/*
 * Wires the three printer ports in passes, each of which starts afresh from the plan. A Wiring
 * object first opens what the plan assigns, then the cables that are found, then puts the virtual
 * TI-86 on a port left over, and last reports what failed. The machine's ports and the noted_
 * flags carry the result of one step to the next. WireLinks runs the first pass and leaves a
 * callback that runs another when a port is chosen; the set of lines already told is shared
 * between passes. FindCables only lists what is there and wires nothing.
 */
#include "wiring/links.h"

#include "wiring/calc_faults.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

namespace wiring {

namespace {

using cables::Problem;
using Kind = Assignment::Kind;
using Mode = LinkPlan::Mode;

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
    // A port whose cable failed does not count as free, so a cable found later is not put there.
    // WireVirtualOnFirstFree makes its own check, which leaves the flag out.
    bool Free(int lpt) const {
        return Assigned(lpt).kind == Kind::Unassigned && !machine_.ports.Port(lpt) &&
               !noted_[lpt - 1];
    }
    bool Named(const Assignment &cable) const;
    void Note(int lpt, const std::string &device, Problem problem);
    void Wire(int lpt, const Assignment &cable);
    int WireFound(const CableKind &kind);
    void WireVirtualOnFirstFree();
    void Report() const;
    void Tell(const std::string &line) const;

    pc::Machine &machine_;
    Pace pace_;
    const LinkSetting &setting_;
    // The lines already said: wiring again says only what is new.
    std::set<std::string> &told_;
    // True while a port's cable has failed and nothing has taken its place. unusable_ keeps its
    // entry even after that, for the report.
    bool noted_[pc::Ports::Count] = {};
    std::vector<Unusable> unusable_;
};

bool Wiring::Named(const Assignment &cable) const {
    for (const Assignment &assigned : setting_.plan.lpt)
        if (assigned == cable) return true;
    return false;
}

void Wiring::Note(int lpt, const std::string &device, Problem problem) {
    // The problem is copied here, as the next line moves it.
    if (setting_.problems) setting_.problems->push_back({lpt, device, problem});
    unusable_.push_back({lpt, device, std::move(problem)});
    machine_.ports.NoteUnusable(lpt, unusable_.back().Description());
    noted_[lpt - 1] = true;
}

void Wiring::Wire(int lpt, const Assignment &cable) {
    const CableKind *kind = KindOf(cable.kind);
    // An unassigned port has no row and "none" has no open function, so both leave the port empty
    // and are no failure.
    if (!kind || !kind->open) return;
    // A port whose cable cannot be used says why beside the calculator standing in for it.
    std::string unusable = noted_[lpt - 1] ? machine_.ports.Description(lpt) : "";
    Opened opened = kind->open(cable, {machine_.clock(), pace_, setting_, lpt, unusable});
    if (!opened.port) return Note(lpt, opened.description, opened.problem);
    for (const std::string &line : opened.told)
        Tell(line);
    machine_.ports.Attach(lpt, opened.base, std::move(opened.port), opened.description);
    // The port works now, perhaps with the calculator standing in, so the flag no longer applies.
    noted_[lpt - 1] = false;
}

// Every cable of the kind plugged in: one at its own LPT unless that one is assigned, the
// others no assignment names each on the next free port. How many were found.
int Wiring::WireFound(const CableKind &kind) {
    std::vector<Found> found = kind.find(setting_);
    // Only moves forward: after each Wire the port is either taken or noted, so it is not free
    // again in this pass. With LPT1 assigned and two SilverLinks found that no assignment names,
    // they go to LPT2 and LPT3.
    int lpt = 1;
    for (const Found &cable : found) {
        if (cable.lpt) {
            // A cable with an LPT of its own is left out when that port is not free, and is not
            // moved to another.
            if (Free(cable.lpt)) Wire(cable.lpt, cable.cable);
            continue;
        }
        if (Named(cable.cable)) continue;
        while (lpt <= pc::Ports::Count && !Free(lpt))
            lpt++;
        if (lpt > pc::Ports::Count) break;
        Wire(lpt, cable.cable);
    }
    // Counts what was found, not what was wired, so Run can tell a parallel port that failed to
    // open from having none at all.
    return int(found.size());
}

// A port whose own cable cannot be used is free for the calculator too.
void Wiring::WireVirtualOnFirstFree() {
    for (int lpt = 1; lpt <= pc::Ports::Count; lpt++) {
        // An assigned port is passed over even when it is assigned "none" or its cable failed; the
        // calculator stands in only on ports the plan leaves open.
        if (Assigned(lpt).kind != Kind::Unassigned || machine_.ports.Port(lpt)) continue;
        return Wire(lpt, Assignment::Of(Kind::Virtual));
    }
}

void Wiring::Report() const {
    std::string standIn = KindOf(Kind::Virtual)->title(Assignment::Of(Kind::Virtual), setting_);
    for (const Unusable &port : unusable_) {
        std::string lpt = "LPT" + std::to_string(port.lpt);
        std::string line =
            "tarvik: " + lpt + " (" + port.device + ") cannot be used: " + port.problem.cause + ".";
        if (!port.problem.fix.empty()) line += " To fix it, " + port.problem.fix + ".";
        // Only the virtual TI-86 can be on a port in this list, since found cables keep off noted
        // ports. That is why the line can name it without asking what is attached.
        if (machine_.ports.Port(port.lpt))
            line += " " + lpt + " is the " + standIn + " instead.";
        else
            line += " " + lpt + " stays unconnected.";
        Tell(line);
    }
}

void Wiring::Tell(const std::string &line) const {
    // insert reports whether the line is new, so the same trouble is not printed again when the
    // ports are rewired.
    if (told_.insert(line).second) *setting_.messages << line << "\n";
}

void Wiring::Run() {
    if (setting_.problems) setting_.problems->clear(); // every port is wired afresh
    // The plan's assignments go first, so that the search below sees which ports are left.
    for (int lpt = 1; lpt <= pc::Ports::Count; lpt++) {
        machine_.ports.Detach(lpt);
        Wire(lpt, Assigned(lpt));
    }
    Mode mode = setting_.plan.mode;
    if (mode == Mode::Auto)
        for (const CableKind &kind : CableKinds())
            if (kind.find) WireFound(kind);
    const CableKind &parport = *KindOf(Kind::Parport);
    // WireFound does the wiring as well as the count, so it has to stay ahead of Free. When no
    // parallel port is found, LPT1 is noted as missing its device.
    if (mode == Mode::Parport && WireFound(parport) == 0 && Free(1))
        Note(1, parport.title(Assignment::Of(Kind::Parport), setting_), {"no such device", ""});
    // Comes after the search, so the calculator does not take a port that a found cable could use.
    if (mode == Mode::Auto || mode == Mode::Virtual) WireVirtualOnFirstFree();
    Report();
}

} // namespace

void WireLinks(pc::Machine &machine, Pace pace, const LinkSetting &setting) {
    auto told = std::make_shared<std::set<std::string>>();
    Wiring(machine, pace, setting, *told).Run();
    // The setting is copied into the callback, but the machine is held by reference, and the
    // setting's pointers, such as messages and problems, still lead to the caller's objects. All
    // of these must live as long as the callback can run.
    machine.OnPortChosen(
        [&machine, pace, setting, told](int) { Wiring(machine, pace, setting, *told).Run(); });
}

bool WireLinks(pc::Machine &machine, Pace pace, const Settings &settings, std::ostream &errors,
               std::vector<PortProblem> *problems) {
    LinkSetting setting;
    setting.plan = ConfiguredLinkPlan(settings, errors);
    // Leaves before any port is touched or a callback set.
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
    const CableKind &parport = *KindOf(Kind::Parport);
    for (const Found &port : parport.find(setting))
        found.parallel.push_back(parport.title(port.cable, setting));
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields no entries instead of
    // throwing, and the serial list stays empty.
    for (const auto &entry : std::filesystem::directory_iterator(setting.devDir, error)) {
        std::string name = entry.path().filename().string();
        // The kernel makes ttyS0.. whether a UART is there or not; its type tells.
        std::ifstream uart(setting.sysDir + "/class/tty/" + name + "/type");
        int type = 0;
        bool serial = name.starts_with("ttyUSB") || name.starts_with("ttyACM") ||
                      (name.starts_with("ttyS") && uart >> type && type != 0);
        if (serial) found.serial.push_back(entry.path().string());
    }
    // A directory is read in no fixed order. The sort is by text, so ttyUSB10 comes before
    // ttyUSB2.
    std::sort(found.serial.begin(), found.serial.end());
    found.silver = FindSilverLinks(*setting.usb);
    return found;
}

} // namespace wiring
