#pragma once
// The virtual TI-86 at the far end of a GrayLink, behind a pseudo-terminal: bytes cross the
// serial line at its baud rate (as the other side sets it) and the calculator's wire at its bit
// time, whichever is slower.
#include "pc/clock.h"
#include "ti86/calculator.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace apps {

class PtyTi86 {
  public:
    // Opens the pseudo-terminal, raw at 9600 baud; Path() is empty when that failed.
    PtyTi86(pc::Clock &clock, ti86::Calculator &calc);
    ~PtyTi86();
    PtyTi86(const PtyTi86 &) = delete;
    PtyTi86 &operator=(const PtyTi86 &) = delete;

    const std::string &Path() const { return path_; }
    // Moves what is due and waits at most waitMicros for the next thing to do, or for alsoWatch
    // (a file descriptor, when not -1) to have something to read: true when it has. A send the
    // calculator began on its own since goes out first.
    bool Serve(uint64_t waitMicros, int alsoWatch = -1);
    // What a byte takes to cross, in nanoseconds: the line as the other side set it, or the
    // calculator's own eight bits when they take longer.
    uint64_t ByteNanos() const;

  private:
    struct Timed {
        uint8_t byte;
        uint64_t due; // when it has crossed, in nanoseconds
    };

    // Times are kept in nanoseconds: a byte at 9600 baud is no whole number of microseconds.
    uint64_t Now() const { return clock_.Micros() * 1000; }
    void Arrive(); // what the other side wrote, taken off the terminal
    void Flushed();
    std::deque<uint8_t> TakeUnsure();
    void Board(); // what was taken goes on the line as its receive buffer has room
    void HoldWriter(bool hold);
    void Answer();   // what has crossed reaches the calculator
    void Transmit(); // what the calculator sent and has crossed by now
    void Queue(const std::vector<uint8_t> &bytes); // for the line, after what it already carries
    void Begin();
    void FreeWhenUnclaimed();
    void Drop(const char *event); // the event, for the trace: why what is under way is dropped
    uint64_t NextDue() const;

    pc::Clock &clock_;
    ti86::Calculator &calc_;
    int master_ = -1;
    int slave_ = -1; // held open, so the terminal outlives every close of the other side
    std::string path_;
    std::deque<Timed> in_, out_;
    std::deque<uint8_t> waiting_; // taken off the terminal, not yet on the line
    size_t unsure_ = 0; // bytes the last read took, which a flush told of next may have come after
    // Whether the other side's writes are stopped; and, once a read has come back since the
    // stop without telling of a flush, that any flush told of from then on came after it.
    enum class Writer { Free, Stopping, Stopped } writer_ = Writer::Free;
    uint64_t lastArrival_ = 0; // when the last byte from the other side has crossed
    uint64_t lastMoved_ = 0;   // when a byte last crossed, either way
};

} // namespace apps
