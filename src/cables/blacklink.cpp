/*
 * Maps the printer port's data and status bits onto a tty's modem lines, with one ioctl for each
 * register access. OpenBlackLink locks the tty, claims it and reads its lines before it builds the
 * port. From then on the port owns the descriptor, and its destructor restores the lines before it
 * gives up exclusivity and closes.
 */
#include "cables/blacklink.h"

#include "cables/tty.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cables {

namespace {

constexpr int Outputs = TIOCM_DTR | TIOCM_RTS;
// TIOCMGET reports these along with the outputs; OpenBlackLink masks them off the value kept for
// TIOCMSET.
constexpr int Inputs = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_RNG;
constexpr int ProbeChanges = 4;

class LinuxCalls : public ModemSystem {
  public:
    int Open(const std::string &path) override {
        return OpenLocked(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    int Ioctl(int fd, unsigned long request, int *arg) override {
        return ::ioctl(fd, request, arg);
    }
    int Close(int fd) override { return ::close(fd); }
    uint64_t Micros() override {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    }
};

// Reading the modem lines is the first thing only a serial port does.
Problem ExplainLines(int error) {
    // Explain has no case for EINVAL and would give it no fix.
    if (error == ENOTTY || error == EINVAL)
        return {"not a serial port with modem lines", "name the tty of a serial port"};
    return Explain(error, TtyFixes());
}

} // namespace

ModemSystem &LinuxModem() {
    static LinuxCalls calls;
    return calls;
}

BlackLink::BlackLink(ModemSystem &system, int fd, int savedLines)
    : system_(system), fd_(fd), savedLines_(savedLines) {}

BlackLink::~BlackLink() {
    system_.Ioctl(fd_, TIOCMSET, &savedLines_);
    system_.Ioctl(fd_, TIOCNXCL, nullptr);
    system_.Close(fd_);
}

void BlackLink::WriteData(uint8_t value) {
    // TIOCMSET replaces the whole set, so bits other than DTR and RTS come from savedLines_. Data
    // 1 asserts DTR and drops RTS: line A is released, line B pulled.
    int lines = (savedLines_ & ~Outputs) | (value & pc::line::DataA ? TIOCM_DTR : 0) |
                (value & pc::line::DataB ? TIOCM_RTS : 0);
    system_.Ioctl(fd_, TIOCMSET, &lines);
}

uint8_t BlackLink::ReadStatus() {
    int lines = 0;
    if (system_.Ioctl(fd_, TIOCMGET, &lines) != 0) return pc::line::StatusBoth;
    return (lines & TIOCM_DSR ? pc::line::StatusA : 0) |
           (lines & TIOCM_CTS ? pc::line::StatusB : 0);
}

// Releasing lines already released changes nothing on the wire, but the driver still does all
// it does for a change: on a USB adapter, a round trip to it.
uint64_t BlackLink::ChangeMicros() {
    uint64_t start = system_.Micros();
    // This also leaves both lines released, as a newly opened port must be.
    for (int i = 0; i < ProbeChanges; i++)
        WriteData(pc::line::DataBoth);
    return (system_.Micros() - start) / ProbeChanges;
}

Opening<BlackLink> OpenBlackLink(ModemSystem &system, const std::string &path) {
    int fd = system.Open(path);
    if (fd < 0) return Opening<BlackLink>::Refused(Explain(errno, TtyFixes()));
    // The caller builds the Problem from errno before this body runs, so the calls here cannot
    // overwrite the reason.
    auto refuse = [&system, fd](Problem problem) {
        system.Ioctl(fd, TIOCNXCL, nullptr);
        system.Close(fd);
        return Opening<BlackLink>::Refused(std::move(problem));
    };
    if (system.Ioctl(fd, TIOCEXCL, nullptr) != 0) return refuse(Explain(errno, TtyFixes()));
    int lines = 0;
    if (system.Ioctl(fd, TIOCMGET, &lines) != 0) return refuse(ExplainLines(errno));
    auto port = std::make_unique<BlackLink>(system, fd, lines & ~Inputs);
    uint64_t change = port->ChangeMicros();
    std::string slow;
    // A slow port is still handed over, with a note. A mean of 2500 us is rounded to 3 ms; exactly
    // 2000 gives no note.
    if (change > BlackLink::SlowChangeMicros)
        slow = "its line changes take " + std::to_string((change + 500) / 1000) +
               " ms, too slow for the link (most USB-serial adapters are); a real serial port "
               "works";
    return {std::move(port), {}, slow};
}

} // namespace cables
