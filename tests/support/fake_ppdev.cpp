/*
 * Turns ppdev calls into accesses on a simulated parallel port. Open hands out made-up
 * descriptors, and Ioctl passes data, control and status requests on to the peer port. Calls are
 * logged before their failure is looked up, so a call that is made to fail still shows in the log.
 */
#include "tests/support/fake_ppdev.h"

#include <cerrno>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

namespace testsupport {

int FakePpdev::Open(const std::string &path) {
    calls.push_back("open " + path);
    if (Fail("open")) return -1;
    openFds++;
    return ++lastFd;
}

int FakePpdev::Close(int) {
    calls.push_back("close");
    openFds--;
    return 0;
}

int FakePpdev::Ioctl(int fd, unsigned long request, void *arg) {
    auto byte = static_cast<unsigned char *>(arg);
    switch (request) {
    case PPEXCL:
        exclusiveFd = fd;
        return Logged("EXCL");
    case PPCLAIM:
        // Compares descriptors, so a port opened again gets a new number and can be claimed until
        // it asks for PPEXCL itself.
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
        // The peer sees the byte even when the call is then made to fail.
        peer_->WriteData(*byte);
        return Logged("WDATA " + std::to_string(*byte));
    case PPWCONTROL:
        peer_->WriteControl(*byte);
        return Logged("WCONTROL " + std::to_string(*byte));
    case PPRSTATUS:
        *byte = peer_->ReadStatus() | OtherStatusBits;
        return Logged("RSTATUS");
    }
    errno = EINVAL;
    return -1;
}

bool FakePpdev::Fail(const std::string &name) {
    auto failure = failures.find(name);
    if (failure == failures.end()) return false;
    errno = failure->second;
    return true;
}

int FakePpdev::Logged(const std::string &call) {
    calls.push_back(call);
    // Failures are keyed by the bare name: "WDATA 2" is looked up as "WDATA".
    return Fail(call.substr(0, call.find(' '))) ? -1 : 0;
}

} // namespace testsupport
