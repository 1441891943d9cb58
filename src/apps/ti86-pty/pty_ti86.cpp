#include "apps/ti86-pty/pty_ti86.h"

#include "cables/tty.h"
#include "pc/wire_trace.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace apps {

namespace {

constexpr unsigned PtyBaud = 9600; // as a pty starts, and for a speed the table lacks
// What the line takes ahead of carrying it, as a serial port's receive buffer does.
constexpr size_t Fifo = 16;
constexpr size_t ReadBytes = 4096; // the most a terminal holds for a read

} // namespace

PtyTi86::PtyTi86(pc::Clock &clock, ti86::Calculator &calc) : clock_(clock), calc_(calc) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char *name = ptsname(master_);
    if (!name) return;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings;
    if (slave_ < 0 || tcgetattr(slave_, &settings) != 0) return;
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    if (tcsetattr(slave_, TCSANOW, &settings) != 0) return;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Each read then starts with a status byte, which tells of the other side's flushes.
    int packetMode = 1;
    if (ioctl(master_, TIOCPKT, &packetMode) != 0) return;
    path_ = name;
}

PtyTi86::~PtyTi86() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

uint64_t PtyTi86::ByteNanos() const {
    termios settings;
    unsigned baud = tcgetattr(slave_, &settings) == 0 ? cables::BaudOf(cfgetospeed(&settings)) : 0;
    uint64_t serial = cables::SerialBitsPerByte * 1'000'000'000ull / (baud ? baud : PtyBaud);
    return std::max<uint64_t>(serial, 8'000 * uint64_t(calc_.BitMicros()));
}

// The line carries what the other side writes at its own pace. All the terminal holds is taken
// off it at once, and while more waits than the line's receive buffer holds the writer is
// stopped, as a full serial port stops it: a writer ahead of the line waits, and what it wrote
// that the line has not carried is here, where a flush can end it, not in the terminal, where
// nothing tells it from what comes after the flush.
void PtyTi86::Arrive() {
    uint8_t bytes[1 + ReadBytes];
    for (;;) {
        ssize_t got = read(master_, bytes, sizeof bytes);
        if (got > 0 && bytes[0] != TIOCPKT_DATA && (bytes[0] & TIOCPKT_FLUSHREAD)) {
            Flushed();
        } else { // no flush told of: what the read before took came before any, and so did a stop
            unsure_ = 0;
            if (writer_ == Writer::Stopping) writer_ = Writer::Stopped;
        }
        if (got <= 0) return;
        if (bytes[0] != TIOCPKT_DATA) continue;
        waiting_.insert(waiting_.end(), bytes + 1, bytes + got);
        unsure_ = size_t(got - 1);
        Board();
    }
}

// A PC that flushes what it has not read yet is one that opened the line afresh, as a program
// that starts does: what the calculator was still sending the one before (a command killed
// half-way), and what the one before wrote that the line has not carried, are no part of the
// new one's conversation, so they are lost and the calculator waits for a new exchange. What
// the line has carried (often the last ACK of the one before) reaches the calculator first: no
// flush at the PC calls it back. What was read before the flush was told of was written before
// it, but for the last read, which takes what comes while it waits on the terminal; what the
// terminal still holds was written before it too when its writer was surely stopped.
void PtyTi86::Flushed() {
    std::deque<uint8_t> after = writer_ == Writer::Stopped ? std::deque<uint8_t>{} : TakeUnsure();
    for (const Timed &carried : in_) {
        if (pc::WireTrace *trace = pc::Trace())
            trace->Byte(pc::WireTrace::Way::ToCalc, carried.byte);
        calc_.Take(carried.byte);
    }
    Drop("flushed by=PC");
    if (writer_ == Writer::Stopped) tcflush(master_, TCIFLUSH);
    waiting_ = std::move(after);
    unsure_ = 0;
    Board();
}

// The bytes the last read took, off the end of what waits and what the line carries.
std::deque<uint8_t> PtyTi86::TakeUnsure() {
    std::deque<uint8_t> taken;
    for (; unsure_ > 0 && !(waiting_.empty() && in_.empty()); unsure_--) {
        if (!waiting_.empty()) {
            taken.push_front(waiting_.back());
            waiting_.pop_back();
        } else {
            taken.push_front(in_.back().byte);
            in_.pop_back();
        }
    }
    return taken;
}

void PtyTi86::Board() {
    if (in_.size() < Fifo && !waiting_.empty()) {
        uint64_t byteNanos = ByteNanos();
        for (; in_.size() < Fifo && !waiting_.empty(); waiting_.pop_front()) {
            lastArrival_ = std::max(lastArrival_, Now()) + byteNanos;
            in_.push_back({waiting_.front(), lastArrival_});
        }
    }
    HoldWriter(!waiting_.empty());
}

void PtyTi86::HoldWriter(bool hold) {
    if (hold == (writer_ != Writer::Free) || tcflow(slave_, hold ? TCOOFF : TCOON) != 0) return;
    writer_ = hold ? Writer::Stopping : Writer::Free;
}

// The link carries one way at a time: what the PC sends waits while the calculator sends.
void PtyTi86::Answer() {
    uint64_t now = Now();
    while (!in_.empty() && in_.front().due <= now && out_.empty()) {
        if (pc::WireTrace *trace = pc::Trace())
            trace->Byte(pc::WireTrace::Way::ToCalc, in_.front().byte);
        std::vector<uint8_t> answer = calc_.Take(in_.front().byte);
        in_.pop_front();
        lastMoved_ = now;
        if (calc_.Silent()) return Drop("silent by=fault");
        Queue(answer);
    }
}

void PtyTi86::Queue(const std::vector<uint8_t> &bytes) {
    uint64_t byteNanos = ByteNanos();
    uint64_t due = std::max(out_.empty() ? 0 : out_.back().due, Now());
    for (uint8_t byte : bytes)
        out_.push_back({byte, due += byteNanos});
}

// A send the calculator began on its own goes out at once, in place of what it was sending.
void PtyTi86::Begin() {
    std::vector<uint8_t> started = calc_.Started();
    if (started.empty()) return;
    out_.clear();
    Queue(started);
}

// One byte at a time, so a calculator that goes silent after so many bytes sends no more. The
// line carries its bytes whether anyone listens or not: one the other side has no room for is
// lost, as on a serial line, and an answer nobody reads does not pile up for the next user.
// Before each byte, a flush that has come since ends what is under way, so a byte that was due
// before the flush, and is written only now, does not outlive it.
void PtyTi86::Transmit() {
    uint64_t now = Now();
    while (!out_.empty() && out_.front().due <= now) {
        Arrive();
        if (out_.empty()) return;
        [[maybe_unused]] ssize_t written = write(master_, &out_.front().byte, 1);
        if (pc::WireTrace *trace = pc::Trace())
            trace->Byte(pc::WireTrace::Way::FromCalc, out_.front().byte);
        out_.pop_front();
        lastMoved_ = now;
        calc_.Sent();
        if (calc_.Silent()) return Drop("silent by=fault");
    }
}

void PtyTi86::Drop(const char *event) {
    if (pc::WireTrace *trace = pc::Trace()) {
        trace->Cut();
        trace->Event(event);
    }
    in_.clear();
    out_.clear();
    lastArrival_ = 0;
    calc_.Reset();
}

uint64_t PtyTi86::NextDue() const {
    uint64_t next = UINT64_MAX;
    if (!out_.empty())
        next = out_.front().due;
    else if (!in_.empty())
        next = in_.front().due;
    return next;
}

// A program killed while it had the terminal (SIGKILL) leaves it exclusive, and a
// pseudo-terminal lives on while this end holds it, so the kernel never clears that: nobody but
// root could open it again. Every program of ours locks the terminal while it has it, and the lock
// goes with the program: a terminal nobody has locked is opened to all again.
void PtyTi86::FreeWhenUnclaimed() {
    if (flock(slave_, LOCK_EX | LOCK_NB) != 0) return;
    flock(slave_, LOCK_UN);
    ioctl(slave_, TIOCNXCL);
}

bool PtyTi86::Serve(uint64_t waitMicros, int alsoWatch) {
    FreeWhenUnclaimed();
    Begin();
    Board();
    uint64_t now = Now();
    uint64_t next = NextDue();
    uint64_t wait = next <= now ? 0 : std::min(waitMicros * 1000, next - now);
    pollfd fds[] = {{master_, POLLIN, 0}, {alsoWatch, POLLIN, 0}};
    timespec timeout{time_t(wait / 1'000'000'000), long(wait % 1'000'000'000)};
    ppoll(fds, alsoWatch < 0 ? 1 : 2, &timeout, nullptr);
    Arrive();
    // A PC that went quiet in the middle of an exchange is not coming back to it.
    if (calc_.Engaged() && in_.empty() && out_.empty() &&
        Now() - lastMoved_ > ti86::Calculator::GiveUpMicros * 1000)
        Drop("giveup quiet=PC");
    Answer();
    Transmit();
    return alsoWatch >= 0 && fds[1].revents != 0;
}

} // namespace apps
