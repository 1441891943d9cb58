#pragma once
// The GrayLink, and the clones made with a microcontroller board: the cable does the handshake
// with the calculator itself, and the PC's side is a plain byte stream on a tty, raw 8N1 with no
// flow control, at 9600 baud unless the clone uses another rate.
#include "cables/byte_transport.h"
#include "cables/opening.h"

#include <cstdint>
#include <string>
#include <termios.h>

namespace cables {

// The rate a GrayLink runs at; clones may name another.
constexpr unsigned GrayLinkBaud = 9600;

// A tty held locked and exclusively, its found settings kept (KeepSettings) before it was
// changed; they are put back when destroyed.
class GrayLink : public ByteTransport {
  public:
    GrayLink(int fd, const termios &saved, unsigned baud, std::string description);
    ~GrayLink() override;
    GrayLink(const GrayLink &) = delete;
    GrayLink &operator=(const GrayLink &) = delete;

    bool Write(const uint8_t *bytes, size_t count) override;
    bool Flush() override; // what the tty does not take now is tried again at the next
    size_t Read(uint8_t *bytes, size_t max) override;
    void Wait(uint64_t micros) override; // in poll
    size_t Unsent() const override;
    std::string Describe() const override { return description_; }

  private:
    void Lose(); // the tty is gone, or fails for good

    int fd_;
    termios saved_;
    // A byte reaches the calculator no sooner than both the serial line and the calculator's
    // own wire have carried it. The tty's own count (TIOCOUTQ) knows nothing of the far side,
    // and a pty's is always 0: what the tty took is counted as leaving at that pace.
    uint64_t reachNanos_;
    uint64_t reachedAt_ = 0; // when what the tty took has all reached the calculator
    std::string description_;
    std::string queued_;
    bool gone_ = false;
};

// Opens path raw at baud.
Opening<ByteTransport> OpenGrayLink(const std::string &path, unsigned baud);

} // namespace cables
