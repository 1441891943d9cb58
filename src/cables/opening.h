#pragma once
// How opening a cable turns out, the same for every cable: the port, or why it cannot be used
// and what the user can type about it.
#include <memory>
#include <string>
#include <utility>

namespace cables {

// Why a device could not be used, and what the user can do about it.
struct Problem {
    std::string cause; // "permission denied"
    std::string fix;   // empty when there is no usual fix
};

template <typename Port> struct Opening {
    std::unique_ptr<Port> port; // null when the device cannot be used
    Problem problem;            // why not
    std::string note;           // with a port, what to tell the user about it

    static Opening Refused(Problem problem) { return {nullptr, std::move(problem), ""}; }
};

// What a kind of device asks of the user when it is not theirs to open or not there.
struct Fixes {
    std::string permission;
    std::string plugIn; // empty when nothing the user does brings it back
};

// How the user joins the group whose members may open a device.
std::string JoinGroup(const std::string &group);

// The one reading of a failed call on a device, errno's name for the failure.
Problem Explain(int error, const Fixes &fixes);

// Opens path and locks it for as long as it stays open, so a second program (root's too) is
// told it is busy: -1 with errno EBUSY then, or as open left it.
int OpenLocked(const std::string &path, int flags);

} // namespace cables
