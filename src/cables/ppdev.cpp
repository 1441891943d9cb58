#include "cables/ppdev.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cables {

namespace {

class LinuxCalls : public PpdevSystem {
  public:
    int Open(const std::string &path) override { return OpenLocked(path, O_RDWR | O_CLOEXEC); }
    int Ioctl(int fd, unsigned long request, void *arg) override {
        return ::ioctl(fd, request, arg);
    }
    int Close(int fd) override { return ::close(fd); }
};

// An exclusive claim is refused while another driver shares the port; the flag cannot be
// taken back on the same descriptor, so the shared claim needs a fresh one.
bool RefusedAsShared(int error) {
    return error == ENXIO || error == EBUSY;
}

Problem HeldByLp() {
    return {"busy, held by the printer driver lp",
            "unload it with sudo rmmod lp, or stop the printing service"};
}

const Fixes &PpdevFixes() {
    static const Fixes fixes{JoinGroup("lp"), ""};
    return fixes;
}

// A port the kernel knows without its device file means ppdev is not loaded.
Problem ExplainOpen(int error, bool kernelHasPort) {
    if (error != ENOENT && error != ENODEV && error != ENXIO) return Explain(error, PpdevFixes());
    if (kernelHasPort)
        return {"the kernel has no ppdev driver", "load it with sudo modprobe ppdev"};
    return Explain(ENOENT, PpdevFixes());
}

// Once the device is open, ppdev is there: a refused claim means another driver holds the port.
Problem ExplainClaim(int error) {
    return RefusedAsShared(error) ? HeldByLp() : ExplainOpen(error, true);
}

// On failure the descriptor is closed and errno kept.
bool ClaimOrClose(PpdevSystem &system, int fd, bool exclusive) {
    if ((!exclusive || system.Ioctl(fd, PPEXCL, nullptr) == 0) &&
        system.Ioctl(fd, PPCLAIM, nullptr) == 0)
        return true;
    int error = errno;
    system.Close(fd);
    errno = error;
    return false;
}

} // namespace

PpdevSystem &LinuxPpdev() {
    static LinuxCalls calls;
    return calls;
}

Ppdev::~Ppdev() {
    system_.Ioctl(fd_, PPRELEASE, nullptr);
    system_.Close(fd_);
}

void Ppdev::WriteData(uint8_t value) {
    system_.Ioctl(fd_, PPWDATA, &value);
}

uint8_t Ppdev::ReadStatus() {
    unsigned char status = 0xFF;
    if (system_.Ioctl(fd_, PPRSTATUS, &status) != 0) return 0xFF;
    return status;
}

void Ppdev::WriteControl(uint8_t value) {
    system_.Ioctl(fd_, PPWCONTROL, &value);
}

Opening<Ppdev> OpenPpdev(PpdevSystem &system, const std::string &device, bool kernelHasPort) {
    auto openFailure = [&](int error) {
        return Opening<Ppdev>::Refused(ExplainOpen(error, kernelHasPort));
    };
    auto claimFailure = [](int error) { return Opening<Ppdev>::Refused(ExplainClaim(error)); };
    int fd = system.Open(device);
    if (fd < 0) return openFailure(errno);
    if (!ClaimOrClose(system, fd, true)) {
        if (!RefusedAsShared(errno)) return claimFailure(errno);
        if ((fd = system.Open(device)) < 0) return openFailure(errno);
        if (!ClaimOrClose(system, fd, false)) return claimFailure(errno);
    }
    auto port = std::make_unique<Ppdev>(system, fd);
    int mode = IEEE1284_MODE_COMPAT;
    if (system.Ioctl(fd, PPSETMODE, &mode) != 0)
        return claimFailure(errno); // the port releases and closes on the way out
    return {std::move(port), {}, ""};
}

} // namespace cables
