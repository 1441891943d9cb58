#include "apps/commands/reports.h"

#include "apps/commands/results.h"

#include <iostream>

namespace apps {

// The file awaited, if any, was not kept.
void Reports::Fail(const std::string &what, const std::string &why) {
    ForgetKept();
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
