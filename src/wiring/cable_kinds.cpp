/*
 * A table of rows holds, for each kind of cable, its word and the functions that look for it,
 * title it and open it, so callers go through a row and need no switch over the kinds. An opening
 * function takes an assignment and a socket, asks the cable's own code for a port, and returns it
 * by way of Attached, or of Refused when there is none. SilverLink and GrayLink share ByteCable
 * for this, as both come as byte transports. A null function in a row means the kind skips that
 * step. Nothing here keeps state between calls.
 */
#include "wiring/cable_kinds.h"

#include "cables/blacklink.h"
#include "cables/byte_cable.h"
#include "cables/graylink.h"
#include "cables/ppdev.h"
#include "cables/silverlink.h"
#include "cables/virtual_ti86.h"
#include "wiring/links.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace wiring {

namespace {

using cables::ByteTransport;
using cables::Opening;
using Kind = Assignment::Kind;

// In LPT order, so LPT2's address, 0x278, is at index 1.
constexpr uint16_t UsualBase[pc::Ports::Count] = {0x378, 0x278, 0x3BC};

std::string ProcEntry(const std::string &procDir, int index) {
    return procDir + "/parport" + std::to_string(index);
}

bool Exists(const std::string &path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// Takes the first decimal number in the kernel's file: "888" gives 0x378. A missing file, text
// that is no number, zero, or a value beyond 16 bits gives nothing, and the callers then fall back
// to the usual address.
std::optional<uint16_t> ReportedBase(const std::string &procDir, int index) {
    std::ifstream file(ProcEntry(procDir, index) + "/base-addr");
    long base = 0;
    if (file >> base && base > 0 && base <= 0xFFFF) return uint16_t(base);
    return std::nullopt;
}

// The cable's kind must have a row in Kinds, because what KindOf returns is used without a check.
// The base stays 0, as there is no port to put at it.
Opened Refused(const Assignment &cable, const Socket &socket, cables::Problem problem) {
    Opened opened;
    opened.description = KindOf(cable.kind)->title(cable, socket.setting);
    opened.problem = std::move(problem);
    return opened;
}

// socket.lpt must be 1 to 3, since it picks the usual address: LPT3 gets 0x3BC. A caller that
// knows better, as OpenParport may, changes the base afterwards.
Opened Attached(std::unique_ptr<pc::ParallelPort> port, std::string description,
                const Socket &socket) {
    Opened opened;
    opened.port = std::move(port);
    opened.description = std::move(description);
    opened.base = UsualBase[socket.lpt - 1];
    return opened;
}

Opened ByteCable(const Assignment &cable, const Socket &socket, Opening<ByteTransport> opening) {
    if (!opening.port) return Refused(cable, socket, opening.problem);
    auto port = std::make_unique<cables::ByteCablePort>(socket.clock, std::move(opening.port),
                                                        socket.pace == Pace::Fast);
    // Describe has to come before the port is moved into Attached on the next line.
    std::string description = port->Describe();
    return Attached(std::move(port), description, socket);
}

std::string ParportTitle(const Assignment &cable, const LinkSetting &setting) {
    return setting.devDir + "/parport" + std::to_string(cable.number);
}

std::vector<Found> FindParports(const LinkSetting &setting) {
    std::vector<Found> found;
    for (int index = 0; index < pc::Ports::Count; index++) {
        Assignment cable = Assignment::Of(Kind::Parport, index);
        // Either sign is enough. A port the kernel lists but that has no device node still counts
        // as found, so opening it can say why it does not work.
        if (Exists(ProcEntry(setting.procDir, index)) || Exists(ParportTitle(cable, setting)))
            found.push_back({cable, index + 1});
    }
    return found;
}

// The assignment's number names the kernel's port and socket.lpt the place it goes to, and the two
// may differ. With parport0 on LPT1 a reported 0x3BC is kept; with parport0 on LPT2 the base is
// 0x278 whatever the kernel says.
Opened OpenParport(const Assignment &cable, const Socket &socket) {
    const LinkSetting &setting = socket.setting;
    std::string device = ParportTitle(cable, setting);
    Opening<cables::Ppdev> opening =
        OpenPpdev(*setting.system, device, Exists(ProcEntry(setting.procDir, cable.number)));
    if (!opening.port) return Refused(cable, socket, opening.problem);
    Opened opened = Attached(std::move(opening.port), device, socket);
    // A port at its own LPT keeps the kernel's address; one moved elsewhere takes that LPT's.
    if (cable.number == socket.lpt - 1)
        opened.base = ReportedBase(setting.procDir, cable.number).value_or(opened.base);
    return opened;
}

std::vector<Found> FindSilvers(const LinkSetting &setting) {
    std::vector<Found> found;
    int plugged = int(FindSilverLinks(*setting.usb).size());
    // Counts from 1, to match the numbers in the link plan, where silver and silver:1 are the same
    // cable. The lpt is left at 0, so the wiring picks the port.
    for (int which = 1; which <= plugged; which++)
        found.push_back({Assignment::Of(Kind::Silver, which)});
    return found;
}

std::string SilverTitle(const Assignment &cable, const LinkSetting &) {
    return cable.number == 1 ? "SilverLink" : "SilverLink " + std::to_string(cable.number);
}

Opened OpenSilver(const Assignment &cable, const Socket &socket) {
    return ByteCable(cable, socket, OpenSilverLink(*socket.setting.usb, cable.number));
}

std::string GrayTitle(const Assignment &cable, const LinkSetting &) {
    return "GrayLink " + cable.path;
}

Opened OpenGray(const Assignment &cable, const Socket &socket) {
    return ByteCable(cable, socket, cables::OpenGrayLink(cable.path, cable.baud));
}

std::string BlackTitle(const Assignment &cable, const LinkSetting &) {
    return "BlackLink " + cable.path;
}

Opened OpenBlack(const Assignment &cable, const Socket &socket) {
    Opening<cables::BlackLink> opening = OpenBlackLink(*socket.setting.modem, cable.path);
    if (!opening.port) return Refused(cable, socket, opening.problem);
    std::string device = BlackTitle(cable, socket.setting);
    Opened opened = Attached(std::move(opening.port), device, socket);
    // A note comes with a port that did open, so it becomes a line for the user and does not
    // refuse the cable.
    if (!opening.note.empty())
        opened.told.push_back("tarvik: LPT" + std::to_string(socket.lpt) + " (" + device +
                              "): " + opening.note + ".");
    return opened;
}

std::string VirtualTitle(const Assignment &, const LinkSetting &) {
    return "virtual TI-86";
}

Opened OpenVirtual(const Assignment &cable, const Socket &socket) {
    const LinkSetting &setting = socket.setting;
    auto ti86 =
        std::make_unique<cables::VirtualTi86>(socket.clock, setting.calcFolder, setting.calcFaults);
    // Zero takes the waiting out of each bit when nobody watches; otherwise the calculator keeps a
    // real one's pace.
    ti86->SetBitMicros(socket.pace == Pace::RealCalculator ? cables::VirtualTi86::RealBitMicros
                                                           : 0);
    std::string description = VirtualTitle(cable, setting);
    // Filled when this calculator stands in for a cable that failed, so the port's description
    // names both.
    if (!socket.unusable.empty()) description += " (" + socket.unusable + ")";
    std::vector<std::string> told;
    // A calculator whose memory will not be kept still runs; the user is told so.
    if (const std::string &problem = ti86->MemoryProblem(); !problem.empty()) {
        told.push_back("tarvik: the virtual TI-86's memory will not be kept: " + problem);
        description += " (memory not kept: " + problem + ")";
    }
    for (const std::string &file : ti86->Skipped())
        told.push_back("tarvik: the virtual TI-86 leaves out " + file);
    // The calculator is moved away here, so its memory problem and skipped files have to be read
    // before this.
    Opened opened = Attached(std::move(ti86), description, socket);
    opened.told = std::move(told);
    return opened;
}

std::string NoneTitle(const Assignment &, const LinkSetting &) {
    return "nothing";
}

// Auto looks in this order: the machine's own ports before the SilverLinks.
constexpr CableKind Kinds[] = {
    {Kind::Parport, "parport", Takes::Index, FindParports, ParportTitle, OpenParport},
    {Kind::Silver, "silver", Takes::Which, FindSilvers, SilverTitle, OpenSilver},
    {Kind::Gray, "gray", Takes::PathAndBaud, nullptr, GrayTitle, OpenGray},
    {Kind::Black, "black", Takes::Path, nullptr, BlackTitle, OpenBlack},
    {Kind::Virtual, "virtual", Takes::Nothing, nullptr, VirtualTitle, OpenVirtual},
    {Kind::None, "none", Takes::Nothing, nullptr, NoneTitle, nullptr},
};

} // namespace

std::span<const CableKind> CableKinds() {
    return Kinds;
}

// The pointer is into the static table and stays good for the whole run.
const CableKind *KindOf(Assignment::Kind kind) {
    for (const CableKind &row : Kinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

// With no usable report for index 1 this gives 0x278. The index is not checked, and one outside
// the table would read past it.
uint16_t KernelBase(const std::string &procDir, int index) {
    return ReportedBase(procDir, index).value_or(UsualBase[index]);
}

} // namespace wiring
