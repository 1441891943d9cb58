#include "apps/commands/reports.h"

#include "state/state.h"

#include <iostream>

namespace apps {

void Reports::Fail(const std::string &what, const std::string &why) {
    Warn(what, why);
    failed_ = true;
}

void Reports::Warn(const std::string &what, const std::string &why) {
    host_.Stop();
    std::cerr << "tarvik: " << what << ": " << why << '\n';
}

std::string LinkFailure() {
    switch (LastNotice) {
    case Notice::NoSuchVariable:
        return "no such variable";
    case Notice::MemoryFull:
        return "memory full";
    case Notice::Refused:
        return "refused";
    case Notice::TimeOut:
        return "time-out";
    case Notice::NotVarFile:
        return "not a TI-86 variable file";
    case Notice::None:
    case Notice::ListingFull:
        break;
    }
    return "";
}

} // namespace apps
