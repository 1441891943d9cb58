#pragma once
// A printer port of the Linux machine, through the kernel's ppdev driver (/dev/parportN).
#include "cables/opening.h"
#include "pc/parport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cables {

// The system calls the backend makes, so a test can put a fake device in their place. Like the
// calls themselves they return -1 and set errno on failure.
class PpdevSystem {
  public:
    virtual ~PpdevSystem() = default;
    virtual int Open(const std::string &path) = 0;
    virtual int Ioctl(int fd, unsigned long request, void *arg) = 0;
    virtual int Close(int fd) = 0;
};

PpdevSystem &LinuxPpdev(); // the real calls; a device stays locked while it is open

// A claimed port in compatibility mode; released and closed when destroyed.
class Ppdev : public pc::ParallelPort {
  public:
    Ppdev(PpdevSystem &system, int fd) : system_(system), fd_(fd) {}
    ~Ppdev() override;
    Ppdev(const Ppdev &) = delete;
    Ppdev &operator=(const Ppdev &) = delete;

    void WriteData(uint8_t value) override;
    uint8_t ReadStatus() override; // a failed read is a port with nothing attached
    void WriteControl(uint8_t value) override;
    bool ControlLinesSettle() const override { return true; }

  private:
    PpdevSystem &system_;
    int fd_;
};

// Opens and claims the device, exclusively unless the kernel refuses that because the port is
// shared. kernelHasPort tells a port the kernel knows (its /proc entry) whose device file is
// missing, which means ppdev is not loaded.
Opening<Ppdev> OpenPpdev(PpdevSystem &system, const std::string &device, bool kernelHasPort);

} // namespace cables
