#pragma once
// A ppdev device with a cable behind it, for the parallel-port backend and the wiring of LPT1..3.
#include "cables/ppdev.h"
#include "pc/clock.h"
#include "tests/support/bit_peer.h"

#include <cerrno>
#include <linux/ppdev.h>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <vector>

namespace testsupport {

// A ppdev device with a cable behind it. Calls are logged by name ("CLAIM", "WDATA 2"); any
// call can be made to fail with an errno. The status register carries extra bits set, as a
// real port's does.
class FakePpdev : public cables::PpdevSystem {
  public:
    static constexpr uint8_t OtherStatusBits = 0xC7;

    explicit FakePpdev(pc::Clock &clock) : cable(clock) {}

    int Open(const std::string &path) override {
        calls.push_back("open " + path);
        if (Fail("open")) return -1;
        openFds++;
        return ++lastFd;
    }

    int Close(int) override {
        calls.push_back("close");
        openFds--;
        return 0;
    }

    int Ioctl(int fd, unsigned long request, void *arg) override {
        auto byte = static_cast<unsigned char *>(arg);
        switch (request) {
        case PPEXCL:
            exclusiveFd = fd;
            return Logged("EXCL");
        case PPCLAIM:
            if (refuseExclusive && exclusiveFd == fd) {
                calls.push_back("CLAIM");
                errno = ENXIO;
                return -1;
            }
            return Logged("CLAIM");
        case PPSETMODE:
            return Logged("SETMODE " + std::to_string(*static_cast<int *>(arg)));
        case PPRELEASE:
            return Logged("RELEASE");
        case PPWDATA:
            cable.WriteData(*byte);
            return Logged("WDATA " + std::to_string(*byte));
        case PPWCONTROL:
            cable.WriteControl(*byte);
            return Logged("WCONTROL " + std::to_string(*byte));
        case PPRSTATUS:
            *byte = cable.ReadStatus() | OtherStatusBits;
            return Logged("RSTATUS");
        }
        errno = EINVAL;
        return -1;
    }

    std::map<std::string, int> failures; // call name to errno
    bool refuseExclusive = false;        // a claim after EXCL fails, as on a shared port
    std::vector<std::string> calls;
    int openFds = 0;
    BitPeer cable;

  private:
    bool Fail(const std::string &name) {
        auto failure = failures.find(name);
        if (failure == failures.end()) return false;
        errno = failure->second;
        return true;
    }

    int Logged(const std::string &call) {
        calls.push_back(call);
        return Fail(call.substr(0, call.find(' '))) ? -1 : 0;
    }

    int lastFd = 2, exclusiveFd = -1;
};

} // namespace testsupport
