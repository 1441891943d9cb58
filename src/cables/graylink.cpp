#include "cables/graylink.h"

#include "cables/tty.h"
#include "pc/wire_trace.h"
#include "ti86/calculator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace cables {

namespace {

// What a real TI-86 takes for a byte on its own wire.
constexpr uint64_t CalcByteNanos = 8 * ti86::Calculator::RealBitMicros * 1000ull;

uint64_t NowNanos() {
    using namespace std::chrono;
    return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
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

} // namespace

GrayLink::GrayLink(int fd, const termios &saved, unsigned baud, std::string description)
    : fd_(fd), saved_(saved),
      reachNanos_(std::max<uint64_t>(SerialBitsPerByte * 1'000'000'000ull / baud, CalcByteNanos)),
      description_(std::move(description)) {}

GrayLink::~GrayLink() {
    // The last bytes (often an ACK the calculator waits for) cross before the tty is let go:
    // whoever opens it next flushes what is left.
    tcsetattr(fd_, gone_ ? TCSANOW : TCSADRAIN, &saved_);
    ForgetSettings(fd_);
    CloseTty(fd_);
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
            Lose();
            break;
        }
        queued_.erase(0, size_t(written));
        reachedAt_ = std::max(reachedAt_, NowNanos()) + uint64_t(written) * reachNanos_;
    }
    return !gone_;
}

size_t GrayLink::Read(uint8_t *bytes, size_t max) {
    if (!queued_.empty()) Flush();
    ssize_t got = gone_ ? -1 : read(fd_, bytes, max);
    if (got < 0 && errno != EAGAIN && errno != EINTR) Lose();
    return got > 0 ? size_t(got) : 0;
}

void GrayLink::Lose() {
    if (!gone_) NoteLost(description_, errno);
    gone_ = true;
}

// A byte that comes ends the wait, so it is taken as soon as it is whole; bytes still queued for
// the cable end it as soon as the tty takes them; and while bytes are on their way, it lasts no
// longer than one of them takes to reach the calculator.
void GrayLink::Wait(uint64_t micros) {
    if (gone_) return;
    uint64_t nanos = micros * 1000;
    if (reachedAt_ > NowNanos()) nanos = std::min(nanos, reachNanos_);
    pollfd fd{fd_, short(POLLIN | (queued_.empty() ? 0 : POLLOUT)), 0};
    timespec timeout{time_t(nanos / 1'000'000'000), long(nanos % 1'000'000'000)};
    ppoll(&fd, 1, &timeout, nullptr);
}

size_t GrayLink::Unsent() const {
    if (gone_) return 0;
    uint64_t now = NowNanos();
    size_t onTheWay =
        reachedAt_ > now ? size_t((reachedAt_ - now + reachNanos_ - 1) / reachNanos_) : 0;
    return queued_.size() + onTheWay;
}

Opening<ByteTransport> OpenGrayLink(const std::string &path, unsigned baud) {
    std::optional<speed_t> speed = SpeedOf(baud);
    if (!speed)
        return Opening<ByteTransport>::Refused(
            {"no such baud rate: " + std::to_string(baud),
             "name one of the usual rates, such as 9600 or 115200"});
    int fd = OpenTty(path);
    if (fd < 0) return Opening<ByteTransport>::Refused(Explain(errno, TtyFixes()));
    auto refuse = [fd] {
        Problem problem = Explain(errno, TtyFixes());
        ForgetSettings(fd);
        CloseTty(fd);
        return Opening<ByteTransport>::Refused(problem);
    };
    termios saved;
    if (tcgetattr(fd, &saved) != 0) return refuse();
    termios raw = Raw(saved, *speed);
    // Kept before the change, so a signal that comes just after it still puts them back.
    KeepSettings(fd, saved);
    if (tcsetattr(fd, TCSANOW, &raw) != 0) return refuse();
    // Whatever came in before is no part of this conversation; what went out before (the last
    // ACK of the one before, often) is still on its way to the calculator, which waits for it.
    tcflush(fd, TCIFLUSH);
    std::string description = "GrayLink " + path;
    if (baud != GrayLinkBaud) description += " at " + std::to_string(baud) + " baud";
    return {std::make_unique<GrayLink>(fd, saved, baud, description), {}, ""};
}

} // namespace cables
