#include "apps/commands/reports.h"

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

std::string Words(Cause cause) {
    return TextOf(cause).words;
}

} // namespace apps
