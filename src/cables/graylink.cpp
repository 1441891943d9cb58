#include "cables/graylink.h"

#include <cerrno>
#include <cstring>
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

const Speed *Find(unsigned baud) {
    for (const Speed &speed : Speeds)
        if (speed.baud == baud) return &speed;
    return nullptr;
}

termios Raw(termios settings, speed_t speed) {
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    return settings;
}

void Explain(int error, std::string &cause, std::string &fix) {
    cause = std::strerror(error);
    if (error == EACCES || error == EPERM)
        fix = "add yourself to the dialout group (sudo usermod -aG dialout $USER) and log in "
              "again";
    else if (error == EBUSY)
        fix = "close the other program that has it open";
    else if (error == ENOENT || error == ENXIO || error == ENODEV)
        fix = "plug the cable in, or name the tty it appears as";
}

} // namespace

GrayLink::GrayLink(int fd, const termios &saved, std::string description)
    : fd_(fd), saved_(saved), description_(std::move(description)) {}

GrayLink::~GrayLink() {
    // The last bytes (often an ACK the calculator waits for) cross before the tty is let go:
    // whoever opens it next flushes what is left.
    tcsetattr(fd_, gone_ ? TCSANOW : TCSADRAIN, &saved_);
    ioctl(fd_, TIOCNXCL);
    close(fd_);
}

bool GrayLink::Write(const uint8_t *bytes, size_t count) {
    queued_.append(reinterpret_cast<const char *>(bytes), count);
    return !gone_;
}

bool GrayLink::Flush() {
    while (!queued_.empty() && !gone_) {
        ssize_t written = write(fd_, queued_.data(), queued_.size());
        if (written < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        if (written <= 0) {
            gone_ = true;
            break;
        }
        queued_.erase(0, size_t(written));
    }
    return !gone_;
}

size_t GrayLink::Read(uint8_t *bytes, size_t max) {
    if (!queued_.empty()) Flush();
    ssize_t got = gone_ ? -1 : read(fd_, bytes, max);
    if (got < 0 && errno != EAGAIN && errno != EINTR) gone_ = true;
    return got > 0 ? size_t(got) : 0;
}

std::unique_ptr<ByteTransport> OpenGrayLink(const std::string &path, unsigned baud,
                                            std::string &error, std::string &fix) {
    const Speed *speed = Find(baud);
    if (!speed) {
        error = "no such baud rate: " + std::to_string(baud);
        fix = "name one of the usual rates, such as 9600 or 115200";
        return nullptr;
    }
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Explain(errno, error, fix);
        return nullptr;
    }
    termios saved;
    if (tcgetattr(fd, &saved) != 0) {
        error = "not a serial port";
        close(fd);
        return nullptr;
    }
    termios raw = Raw(saved, speed->code);
    if (ioctl(fd, TIOCEXCL) != 0 || tcsetattr(fd, TCSANOW, &raw) != 0) {
        Explain(errno, error, fix);
        tcsetattr(fd, TCSANOW, &saved);
        ioctl(fd, TIOCNXCL);
        close(fd);
        return nullptr;
    }
    // Whatever came in before is no part of this conversation; what went out before (the last
    // ACK of the one before, often) is still on its way to the calculator, which waits for it.
    tcflush(fd, TCIFLUSH);
    std::string description = "GrayLink " + path;
    if (baud != GrayLinkBaud) description += " at " + std::to_string(baud) + " baud";
    return std::make_unique<GrayLink>(fd, saved, description);
}

} // namespace cables
