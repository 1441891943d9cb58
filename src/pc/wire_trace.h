#pragma once
// The wire trace: every packet as it crosses the link, put together from its bytes, and the
// link's own events, one line each for a person or a script to read after a failure. Each line
// is out the moment it is known, so a run killed half-way leaves all it did.
//
// A line is its time in ms since the trace began, a mark, then words:
//   12.5 > 06 REQ len=5 size=0 type=15 name= sum=ok       a packet to the calculator
//   14.0 < 86 ACK len=5                                    one from it
//   20.1 < 86 DATA len=1424 sum=bad                        damaged
//   4021.3 ! timeout way=< packet=ACK byte=1/? bit=0 line=any awaits=pull after=4.1s
// A packet gives its machine byte, its command (?XX for an id not known) and its length word,
// then what its data say: sum=ok or sum=bad for one that carries data, cut=K/N for one whose
// bytes stopped after K of N, bytes=K for one of an unknown command, which runs until the other
// side speaks. An event gives its name, then key=value words; a value with a space is quoted.
#include "pc/clock.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pc {

class WireTrace {
  public:
    enum class Way : uint8_t { ToCalc, FromCalc };

    // The trace written into path (emptied first), its times counted from now on clock;
    // nullptr, with error saying why, when path cannot be written. While it lives it is the
    // one Trace() returns.
    static std::unique_ptr<WireTrace> Open(const std::string &path, Clock &clock,
                                           std::string &error);
    ~WireTrace();
    WireTrace(const WireTrace &) = delete;
    WireTrace &operator=(const WireTrace &) = delete;

    // A byte that crossed; one the other way first ends the packet under way in this one.
    void Byte(Way way, uint8_t byte);
    // An event: its name and its key=value words.
    void Event(const std::string &text);
    // The wait for a byte ran out: the one being sent (way ToCalc) or received, at bit (0..7),
    // awaiting lines ("A", "B" or "any") to be pulled or released; awaited is the packet the
    // receiver expects (0: any). The packet under way ends there.
    void TimeOut(Way way, uint8_t awaited, int bit, const char *lines, bool release, unsigned ms);
    // The packets under way end here, as far as they came.
    void Cut();

    static std::string Quoted(const std::string &value); // as an event's value

  private:
    WireTrace(std::FILE *file, Clock &clock);
    void Write(const char *mark, const std::string &text);
    void Flush(Way way); // the packet under way that way, whole or cut

    std::FILE *file_;
    Clock &clock_;
    uint64_t start_;
    std::vector<uint8_t> packets_[2]; // the bytes of the packet under way, each way
};

WireTrace *Trace(); // the trace this run writes, or nullptr

// A command id of the link as the trace names it: "ACK", or "?5F" for one not known.
std::string CommandName(uint8_t id);

} // namespace pc
