#pragma once
// A ppdev device with a cable behind it: the test's bit peer, or another port (a virtual TI-86)
// when one is given. Calls are logged by name ("CLAIM", "WDATA 2"); any call can be made to
// fail with an errno. The status register carries extra bits set, as a real port's does.
#include "cables/ppdev.h"
#include "pc/clock.h"
#include "pc/parport.h"
#include "tests/support/bit_peer.h"

#include <map>
#include <string>
#include <vector>

namespace testsupport {

class FakePpdev : public cables::PpdevSystem {
  public:
    static constexpr uint8_t OtherStatusBits = 0xC7;

    explicit FakePpdev(pc::Clock &clock, pc::ParallelPort *peer = nullptr)
        : cable(clock), peer_(peer ? peer : &cable) {}

    int Open(const std::string &path) override;
    int Close(int) override;
    int Ioctl(int fd, unsigned long request, void *arg) override;

    std::map<std::string, int> failures; // call name to errno
    bool refuseExclusive = false;        // a claim after EXCL fails, as on a shared port
    std::vector<std::string> calls;
    int openFds = 0;
    BitPeer cable;

  private:
    bool Fail(const std::string &name);
    int Logged(const std::string &call);

    pc::ParallelPort *peer_;
    int lastFd = 2, exclusiveFd = -1;
};

} // namespace testsupport
