/*
 * Walks the link from the cables found, through the chosen port, to the calculator, and ends at
 * the first step that fails. CheckLink prints what Found sees, then takes a port with a wiring
 * problem to Unusable and an open one to Usable. Calculator runs only when Usable returns true, so
 * nothing is sent over lines known to be held low. The false returned for a failed step comes
 * after a line that already told the user why.
 */
#include "apps/commands/link_check.h"

#include "parallel/calc.h"
#include "state/signals.h"
#include "transfer/transfer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace apps {

namespace {

// Advice for a calculator that did answer, but with damaged bytes or an answer cut short; the text
// after it is for one that gave no answer at all.
constexpr const char *Reseat =
    "push the cable's plugs fully in at both ends and try again; a cable that goes on damaging "
    "bytes is worn or faulty";
constexpr const char *WakeTheCalculator =
    "turn the calculator on and leave it at its home screen (EXIT, or 2nd QUIT), and push the "
    "cable's plug fully into its link port";
constexpr const char *UdevRule = "60-tarvik-silverlink.rules";

void Line(std::ostream &out, const std::string &step, const std::string &result,
          const std::string &next = "") {
    // The flush puts each result on the screen before the next step starts, since that step may
    // wait a long time for the calculator.
    out << step << ": " << result << (next.empty() ? "" : "; next: " + next) << '\n' << std::flush;
}

std::string Listed(const std::vector<std::string> &items) {
    std::string text;
    for (const std::string &item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "none" : text;
}

std::string Lpt(int lpt) {
    return "LPT" + std::to_string(lpt);
}

void Found(pc::Machine &machine, const wiring::LinkSetting &setting, std::ostream &out) {
    wiring::CablesFound found = wiring::FindCables(setting);
    Line(out, "parallel ports", Listed(found.parallel));
    Line(out, "serial ttys", Listed(found.serial));
    Line(out, "SilverLinks on USB", Listed(found.silver));
    for (int lpt = 1; lpt <= pc::Ports::Count; lpt++) {
        std::string description = machine.ports.Description(lpt);
        Line(out, Lpt(lpt), description.empty() ? "nothing" : description);
    }
}

// Which other program has path open, as /proc shows it: "tarvik (pid 4242)"; empty when it
// shows none.
std::string Holder(const std::string &path) {
    // With an error code in place of an exception, a /proc that cannot be opened gives an empty
    // range and the answer is "". The fd folders of other users' processes are usually closed to
    // an ordinary user, so an empty answer does not prove that nobody holds the device.
    std::error_code error;
    for (const auto &process : fs::directory_iterator("/proc", error)) {
        std::string pid = process.path().filename().string();
        // Only the all-digit names in /proc are processes. This process is passed over because the
        // question is which other program has the device.
        if (pid.find_first_not_of("0123456789") != std::string::npos ||
            pid == std::to_string(getpid()))
            continue;
        std::error_code unreadable;
        for (const auto &fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            // Each entry in a process's fd folder is a link to what it has open, so the first
            // process with a link equal to path is the one named.
            if (fs::read_symlink(fd.path(), gone) != path) continue;
            std::string name;
            std::getline(std::ifstream(process.path() / "comm"), name);
            return name + " (pid " + pid + ")";
        }
    }
    return "";
}

// The group whose members may open a device of this kind; empty for one no group opens.
std::string GroupOf(const std::string &device) {
    if (device.starts_with("/dev/parport")) return "lp";
    if (device.starts_with("GrayLink") || device.starts_with("BlackLink")) return "dialout";
    return "";
}

// The user is in group, but this login began before they were put in.
bool JoinedSinceLogin(const std::string &name) {
    const struct group *entry = getgrnam(name.c_str());
    const passwd *user = getpwuid(getuid());
    if (!entry || !user) return false;
    // Membership comes from the account database as it stands now, while the groups of this
    // process were fixed at login; the two differ until the user logs in again. The primary group
    // is compared by its number because gr_mem usually does not list its primary members.
    bool member = user->pw_gid == entry->gr_gid;
    for (char **name = entry->gr_mem; *name && !member; ++name)
        member = user->pw_name == std::string(*name);
    gid_t groups[NGROUPS_MAX];
    int count = getgroups(NGROUPS_MAX, groups);
    // The effective group is tested apart because getgroups may leave it out. A failed getgroups
    // returns -1, which max turns into 0, so the search covers an empty range and does not end
    // before it starts.
    bool inLogin = getegid() == entry->gr_gid ||
                   std::find(groups, groups + std::max(count, 0), entry->gr_gid) !=
                       groups + std::max(count, 0);
    return member && !inLogin;
}

std::string InstalledUdevRule() {
    // The folders are tried in this order and the first that has the rule is named, so a copy in
    // /etc is told before one in /usr/lib.
    for (const char *folder : {"/etc/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"})
        if (std::string rule = std::string(folder) + "/" + UdevRule; fs::exists(rule)) return rule;
    return "";
}

// A login older than the group membership is tested first, because there the setup is already
// right and only a new login is needed. Any other device then gets the fix the wiring gave. For a
// SilverLink the answer depends on the udev rule: once installed it takes effect when the device
// appears, hence the replugging.
std::string PermissionFix(const wiring::PortProblem &port) {
    std::string group = GroupOf(port.device);
    if (!group.empty() && JoinedSinceLogin(group))
        return "you are in the " + group +
               " group, but this login began before you were put in: log out and in again";
    if (!port.device.starts_with("SilverLink")) return port.problem.fix;
    std::string rule = InstalledUdevRule();
    if (rule.empty()) return "the udev rule is not installed: " + port.problem.fix;
    return "the udev rule " + rule + " is installed: unplug the cable and plug it in again";
}

// The path in a device's name: "GrayLink /dev/ttyUSB0" is /dev/ttyUSB0.
std::string PathIn(const std::string &device) {
    size_t slash = device.find('/');
    return slash == std::string::npos ? "" : device.substr(slash);
}

// The steps of a cable that could not be opened, up to the one that failed.
void Unusable(const wiring::PortProblem &port, std::ostream &out) {
    // The order of these values matters: each step below the failed one is told as passed. A cause
    // of "busy" gives Free, so present and permitted are printed with "yes" before the line that
    // fails.
    enum Step { Present, Permitted, Free, Opened };
    const std::string &cause = port.problem.cause, &fix = port.problem.fix;
    // The step is chosen by the wording of the cause, so a cause reworded in the wiring must be
    // reworded here too. One that matches nothing counts as Opened, the last step.
    Step failed = cause == "permission denied" ? Permitted
                  : cause.starts_with("busy")  ? Free
                  : cause == "no such device" || cause == "the device is gone" ||
                          cause.starts_with("no SilverLink") || cause.starts_with("only ") ||
                          cause.starts_with("the kernel has no")
                      ? Present
                      : Opened;
    std::string step = Lpt(port.lpt) + " " + port.device;
    if (failed > Present) Line(out, step + " present", "yes");
    if (failed > Permitted) Line(out, step + " permitted", "yes");
    // The search through /proc is made only for a busy device whose cause does not speak of a
    // driver; otherwise the cause is printed without a holder.
    std::string holder = failed == Free && cause.find("driver") == std::string::npos
                             ? Holder(PathIn(port.device))
                             : "";
    switch (failed) {
    case Present:
        return Line(out, step + " present", "no, " + cause, fix.empty() ? "plug it in" : fix);
    case Permitted:
        return Line(out, step + " permitted", "no, permission denied", PermissionFix(port));
    case Free:
        return Line(out, step + " held by no other program",
                    "no, " + cause + (holder.empty() ? "" : ": " + holder), fix);
    case Opened:
        return Line(out, step + " opened", "no, " + cause, fix);
    }
}

// The steps of a cable that is open; false when its lines are not idle.
bool Usable(pc::Machine &machine, int lpt, std::ostream &out) {
    // The port must exist, since it is used below without a test for null; CheckLink sees to that
    // before it calls.
    std::string description = machine.ports.Description(lpt);
    pc::ParallelPort *port = machine.ports.Port(lpt);
    if (description.starts_with("virtual TI-86")) {
        Line(out, Lpt(lpt) + " cable", "none needed: the built-in virtual TI-86");
        return true;
    }
    std::string step = Lpt(lpt) + " " + description;
    // These three are not tested here: a port that is open has already passed them.
    Line(out, step + " present", "yes");
    Line(out, step + " permitted", "yes");
    Line(out, step + " held by no other program", "yes");
    if (!port->ControlLinesSettle()) return true; // its own electronics work the lines
    // An idle line reads as 1, so both bits set means both released. If only StatusA is set, line
    // B is the one held low; if neither is set, both are.
    uint8_t lines = port->ReadStatus() & pc::line::StatusBoth;
    if (lines == pc::line::StatusBoth) {
        Line(out, Lpt(lpt) + " lines", "both released, as they should be when idle");
        return true;
    }
    std::string low = lines == 0 ? "both" : lines == pc::line::StatusA ? "line B" : "line A";
    Line(out, Lpt(lpt) + " lines", low + " held low",
         "a calculator in the middle of a transfer holds them: press EXIT on it, or take the "
         "cable out of it and put it back");
    return false;
}

unsigned MsSince(uint64_t micros) {
    // The division drops the part of a millisecond left over: 1999 microseconds count as 1 ms.
    return unsigned((pc::Pc().clock().Micros() - micros) / 1000);
}

std::string SecondsSince(uint64_t micros) {
    char text[16];
    snprintf(text, sizeof text, "%.1f s", MsSince(micros) / 1000.0);
    return text;
}

std::string Hex(const uint8_t *bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; i++) {
        // Room for a space, two hex digits and the closing zero, exactly what one byte after the
        // first needs.
        char byte[4];
        snprintf(byte, sizeof byte, "%s%02X", i ? " " : "", bytes[i]);
        text += byte;
    }
    return text;
}

// The ready check, then the screen: a thousand bytes show a cable that damages some.
bool Calculator(std::ostream &out) {
    uint64_t start = pc::Pc().clock().Micros();
    // The clock starts before the ready check so that a silence can be told with its length. No
    // answer is tested ahead of the general failure because it needs other advice: wake the
    // calculator, not reseat the cable.
    Outcome ready = CalcReady();
    EndLink(0);
    if (ready.cause == Cause::NoAnswer) {
        Line(out, "calculator", "no answer in " + SecondsSince(start), WakeTheCalculator);
        return false;
    }
    if (ready.Failed()) {
        Line(out, "calculator",
             "its answer to the ready check came damaged (" + Hex(GenPack, 4) +
                 " where 86 56 00 00 was due)",
             Reseat);
        return false;
    }
    Line(out, "calculator",
         "answered the ready check in " + std::to_string(MsSince(start)) + " ms");
    start = pc::Pc().clock().Micros();
    Outcome screen = Capture();
    // TimedOut is shared state of the transfer, so it is copied before EndLink is called. It is
    // also tested before Failed, so that an answer that stopped halfway is not told as a checksum
    // that does not match.
    bool timedOut = TimedOut;
    EndLink(0);
    if (timedOut) {
        Line(out, "calculator's screen",
             "its answer stopped after " + std::to_string(MsSince(start)) + " ms", Reseat);
        return false;
    }
    if (screen.Failed()) {
        Line(out, "calculator's screen", "came damaged (its bytes do not match their checksum)",
             Reseat);
        return false;
    }
    Line(out, "calculator's screen",
         "1024 bytes came whole in " + std::to_string(MsSince(start)) + " ms");
    return true;
}

} // namespace

bool CheckLink(pc::Machine &machine, const wiring::LinkSetting &setting,
               const std::vector<wiring::PortProblem> &problems, int lpt, std::ostream &out) {
    Found(machine, setting, out);
    // Problems of other ports are passed over. One on the chosen port settles the result as false
    // even when the virtual TI-86 answers in its place, because the cable the user asked about
    // does not work.
    for (const wiring::PortProblem &port : problems) {
        if (port.lpt != lpt) continue;
        Unusable(port, out);
        if (machine.ports.Port(lpt)) Line(out, Lpt(lpt), "the virtual TI-86 stands in for it");
        return false;
    }
    // No problem and no port means that nothing is wired to this LPT, so the user is told how to
    // name a cable.
    if (!machine.ports.Port(lpt)) {
        Line(out, Lpt(lpt) + " cable", "none",
             "plug one in, or name it in TARVIK_LINK (" + Lpt(lpt) +
                 "=gray:/dev/ttyUSB0, =silver, =parport0, =black:/dev/ttyS0)");
        return false;
    }
    return Usable(machine, lpt, out) && Calculator(out);
}

} // namespace apps
