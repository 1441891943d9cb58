#include "cables/tty.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cables {

namespace {

struct Speed {
    unsigned baud;
    speed_t code;
};

constexpr Speed Speeds[] = {
    {1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},
    {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
    {230400, B230400},   {460800, B460800},   {500000, B500000},   {921600, B921600},
    {1000000, B1000000}, {2000000, B2000000}, {4000000, B4000000},
};

// A signal handler may read these at any moment: a slot's settings are written before its
// descriptor shows, and the descriptor goes before the slot is used again.
struct Kept {
    std::atomic<int> fd{-1};
    termios settings{};
};
constexpr int BusyTries = 10;
constexpr useconds_t BusyPauseMicros = 10'000;
constexpr size_t MostKept = 16; // three ports, and room for tests that open more
Kept kept[MostKept];

} // namespace

const std::vector<unsigned> &Bauds() {
    static const std::vector<unsigned> bauds = [] {
        std::vector<unsigned> all;
        for (const Speed &speed : Speeds)
            all.push_back(speed.baud);
        return all;
    }();
    return bauds;
}

std::optional<speed_t> SpeedOf(unsigned baud) {
    for (const Speed &speed : Speeds)
        if (speed.baud == baud) return speed.code;
    return std::nullopt;
}

unsigned BaudOf(speed_t code) {
    for (const Speed &speed : Speeds)
        if (speed.code == code) return speed.baud;
    return 0;
}

const Fixes &TtyFixes() {
    static const Fixes fixes{JoinGroup("dialout"),
                             "plug the cable in, or name the tty it appears as"};
    return fixes;
}

int OpenTty(const std::string &path) {
    int fd = OpenLocked(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A pseudo-terminal a killed program left exclusive is opened again by its far end
    // (tarvik-ti86) within a few milliseconds.
    for (int tries = 0; fd < 0 && errno == EBUSY && tries < BusyTries; ++tries) {
        ::usleep(BusyPauseMicros);
        fd = OpenLocked(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0 || ::ioctl(fd, TIOCEXCL) == 0) return fd;
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

void CloseTty(int fd) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

void KeepSettings(int fd, const termios &found) {
    for (Kept &slot : kept) {
        if (slot.fd.load() != -1) continue;
        slot.settings = found;
        slot.fd.store(fd);
        return;
    }
}

void ForgetSettings(int fd) {
    for (Kept &slot : kept)
        if (slot.fd.load() == fd) slot.fd.store(-1);
}

void RestoreOpenTtys() {
    for (Kept &slot : kept)
        if (int fd = slot.fd.load(); fd >= 0) {
            tcsetattr(fd, TCSANOW, &slot.settings);
            ::ioctl(fd, TIOCNXCL); // a pseudo-terminal would stay exclusive after us
        }
}

} // namespace cables
