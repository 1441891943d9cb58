#pragma once
// A BlackLink on a tty: the printer port's two line bits on the RS-232 modem lines. Data bit 0
// drives DTR and data bit 1 RTS, a line being released while its output is asserted; DSR reads
// back line A (status 0x20) and CTS line B (status 0x10).
#include "cables/opening.h"
#include "pc/parport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cables {

// The system calls the cable makes, so a test can put a fake tty in their place. Like the calls
// themselves they return -1 and set errno on failure; Micros is the monotonic clock.
class ModemSystem {
  public:
    virtual ~ModemSystem() = default;
    // Non-blocking, no controlling tty, locked for as long as it is open.
    virtual int Open(const std::string &path) = 0;
    virtual int Ioctl(int fd, unsigned long request, int *arg) = 0;
    virtual int Close(int fd) = 0;
    virtual uint64_t Micros() = 0;
};

ModemSystem &LinuxModem(); // the real calls

// An open tty held locked and exclusively; its modem lines and exclusivity are put back when
// destroyed.
class BlackLink : public pc::ParallelPort {
  public:
    // Line changes slower than this are noted: the handshake would crawl or fail.
    static constexpr uint64_t SlowChangeMicros = 2000;

    BlackLink(ModemSystem &system, int fd, int savedLines);
    ~BlackLink() override;
    BlackLink(const BlackLink &) = delete;
    BlackLink &operator=(const BlackLink &) = delete;

    void WriteData(uint8_t value) override;
    uint8_t ReadStatus() override; // a failed read is a cable with nothing on it: both released
    void WriteControl(uint8_t) override {}
    bool ControlLinesSettle() const override { return true; } // real lines, as a printer port's

    // The mean time one change of the outputs takes, from a few changes made now.
    uint64_t ChangeMicros();

  private:
    ModemSystem &system_;
    int fd_;
    int savedLines_; // as found at opening
};

// Opens path as a BlackLink with both lines released; with a port whose line changes crawl,
// the note says so.
Opening<BlackLink> OpenBlackLink(ModemSystem &system, const std::string &path);

} // namespace cables
