#pragma once
// What the commands tell: each failure or warning one line on standard error, named for what it
// is about, and the exit status they add up to.
#include "apps/commands/command_host.h"
#include "state/causes.h"

#include <string>

namespace apps {

class Reports {
  public:
    explicit Reports(CommandHost &host) : host_(host) {}

    void Fail(const std::string &what, const std::string &why);
    // Said, but not a failure.
    void Warn(const std::string &what, const std::string &why);
    bool Failed() const { return failed_; }
    int ExitStatus() const { return failed_ ? 1 : 0; }

  private:
    CommandHost &host_;
    bool failed_ = false;
};

// A cause in the command line's words, with what there is to say of it: how long the calculator
// had to answer (or the cable that was lost meanwhile, why and what to do), what a damaged
// packet was (LastDamage), the calculator's code for a refusal.
std::string Words(Cause cause, uint8_t code = 0);

} // namespace apps
