#pragma once
// A pseudo-terminal whose far side the test holds, standing in for a serial cable's tty.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

struct Pty {
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        grantpt(master);
        unlockpt(master);
        path = ptsname(master);
    }
    ~Pty() { close(master); }
    // The terminal's settings, as its master sees them.
    termios Settings() const {
        termios settings{};
        tcgetattr(master, &settings);
        return settings;
    }
    // Nobody else may open it; root may, and then asks.
    bool Exclusive() const {
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return errno == EBUSY;
        int exclusive = 0;
        ioctl(fd, TIOCGEXCL, &exclusive);
        close(fd);
        return exclusive;
    }
    int master;
    std::string path;
};

} // namespace testsupport
