#pragma once
// A disk that fills up: while one lives, no file of this process (or of a program it starts)
// grows past a few bytes, and a write beyond that fails as on a full disk.
#include <csignal>
#include <sys/resource.h>

namespace testsupport {

class DiskFull {
  public:
    static constexpr rlim_t Room = 16; // bytes a file may hold

    explicit DiskFull(rlim_t room = Room) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead
        rlimit limit = old_;
        limit.rlim_cur = room;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    DiskFull(const DiskFull &) = delete;
    DiskFull &operator=(const DiskFull &) = delete;

  private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

} // namespace testsupport
