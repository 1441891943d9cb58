/*
 * Words a failed device call as a cause and a fix, and opens devices under a non-blocking lock. A
 * lock held elsewhere becomes EBUSY, so Explain words it like any other busy device.
 */
#include "cables/opening.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cables {

std::string JoinGroup(const std::string &group) {
    // $USER stays as text for the user's shell to expand.
    return "join the " + group + " group (sudo usermod -aG " + group + " $USER), then log in again";
}

Problem Explain(int error, const Fixes &fixes) {
    switch (error) {
    case EACCES:
    case EPERM:
        return {"permission denied", fixes.permission};
    case EBUSY:
        return {"busy, held by another program", "close the other program that has it open"};
    case ENOENT:
        return {"no such device", fixes.plugIn};
    case ENODEV:
    case ENXIO:
    case EIO:
        return {"the device is gone", fixes.plugIn};
    case ENOTTY:
        return {"not a serial port", "name the tty of a serial port"};
    default: {
        std::string cause = std::strerror(error);
        // The cast keeps tolower defined for bytes above 127, which a negative char would break.
        if (!cause.empty()) cause[0] = char(std::tolower(uint8_t(cause[0])));
        return {cause, ""};
    }
    }
}

int OpenLocked(const std::string &path, int flags) {
    int fd = ::open(path.c_str(), flags);
    // A file system without locks is no reason to refuse the device.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return fd;
    ::close(fd);
    // Set after close, which may itself change errno.
    errno = EBUSY;
    return -1;
}

} // namespace cables
