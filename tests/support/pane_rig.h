#pragma once
// A PC on a virtual clock, played by the headless host's script, whose current drive D: is a
// fresh temporary folder: for tests that call the panes and file commands directly.
#include "apps/headless/headless_host.h"
#include "pc/machine.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace testsupport {

struct PaneRig {
    static constexpr int DriveD = 3;

    pc::VirtualClock clock;
    apps::HeadlessHost host{clock};
    pc::Machine machine{clock, host};
    TempDir tmp;

    // The program's state at its start-up values, the pattern "*.*", the screen in its mode,
    // the name buffers and the button table set up, and D: current at the folder's root.
    PaneRig();
    ~PaneRig();

    std::string Text(int col, int row, int length) const; // 1-based, as gotoxy takes them
    int Colour(int col, int row) const;                   // the cell's foreground
    // The names of the PC listing from entry first on, all or count of them.
    std::vector<std::string> LocalNames(int first = 0, int count = -1) const;
    int Drives() const; // how many drive entries lead the listing

    // One or two left presses on a list row (0..11) at pixel column x; the first is handed to
    // handler (LocalClick, RemoteClick) once the program sees it, as DoCheck would.
    void Click(void (*handler)(int, int), int x, int row, int presses = 1);
};

} // namespace testsupport
