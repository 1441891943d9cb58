#pragma once
// tarvik-ti86 run as its own process for a test: the virtual TI-86 behind a pseudo-terminal, at
// the far end of a GrayLink, its user's commands fed to it and its events read back.
#include <string>
#include <sys/types.h>

namespace testsupport {

class FarTi86 {
  public:
    // Starts it on folder, instant (bit time 0) unless bitMicros is given, writing its wire
    // trace into trace when that is given; Path() is empty when it did not come up.
    explicit FarTi86(const std::string &folder, const std::string &faults = "",
                     unsigned bitMicros = 0, const std::string &trace = "");
    // Stops it with SIGTERM unless Stop was called.
    ~FarTi86();
    FarTi86(const FarTi86 &) = delete;
    FarTi86 &operator=(const FarTi86 &) = delete;

    const std::string &Path() const { return path_; }
    // What it has written on standard error so far.
    std::string Errors() const;
    // Sends signal and waits; true when it then ended with status 0.
    bool Stop(int signal);

    // A line of its standard input, as its user types it.
    void Command(const std::string &line);
    // The next line it prints on standard output (an event), waiting up to timeoutMs for it;
    // empty when none comes.
    std::string Event(int timeoutMs = 5000);

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string path_;
    std::string outText_; // what was read of standard output and not yet taken as a line
    std::string errors_;  // the file its standard error goes to
};

} // namespace testsupport
