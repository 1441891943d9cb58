#pragma once
// A tty's modem lines with a printer-port peer on the far end of a BlackLink: DTR and RTS are
// its data bits 0 and 1, its status bits 5 and 4 come back on DSR and CTS. Without a peer the
// inputs are the test's. Calls are logged ("MSET 0x2006") unless quiet; any can be made to fail.
#include "cables/blacklink.h"
#include "pc/clock.h"
#include "pc/parport.h"

#include <cstdint>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <vector>

namespace testsupport {

class FakeModem : public cables::ModemSystem {
  public:
    static constexpr int FoundLines = TIOCM_DTR | TIOCM_ST | TIOCM_CD;

    explicit FakeModem(pc::ParallelPort *peer = nullptr) : peer_(peer) {}

    int Open(const std::string &path) override;
    int Ioctl(int fd, unsigned long request, int *arg) override;
    int Close(int fd) override;
    uint64_t Micros() override { return clock.Micros(); }

    int Outputs() const { return lines_ & (TIOCM_DTR | TIOCM_RTS); }

    std::map<std::string, int> failures; // call name ("open", "EXCL", "MGET") to errno
    std::vector<std::string> calls;
    bool quiet = false;
    int openFds = 0;
    int inputs = TIOCM_DSR | TIOCM_CTS; // without a peer
    uint64_t changeMicros = 20;         // what one TIOCMSET takes on the clock
    pc::VirtualClock clock;

  private:
    int Inputs();
    void Log(const std::string &call);
    bool Fail(const std::string &name);
    int Logged(const std::string &call);

    pc::ParallelPort *peer_;
    int lines_ = FoundLines;
};

} // namespace testsupport
