/*
 * Prepares the program's globals and a DOS drive so that pane code can be called without the main
 * loop, then reads the results from the screen and the Local table. SetVars in the constructor is
 * paired with LoseVars in the destructor.
 */
#include "tests/support/pane_rig.h"

#include "console/console.h"
#include "console/mouse.h"
#include "shell/buttons.h"
#include "shell/main.h"
#include "state/state.h"
#include "tests/support/cell_text.h"

#include <cstring>

namespace testsupport {

PaneRig::PaneRig() {
    ResetState();
    SetVars();
    SetButtons();
    strcpy(SearchPattern, "*.*");
    textmode(16);
    machine.dos.Mount(DriveD, tmp.Str());
    machine.dos.SetDisk(DriveD);
}

PaneRig::~PaneRig() {
    LoseVars();
}

std::string PaneRig::Text(int col, int row, int length) const {
    return CellText(machine.screen, col, row, length);
}

int PaneRig::Colour(int col, int row) const {
    return machine.screen.At(col - 1, row - 1).attr & 0x0F;
}

std::vector<std::string> PaneRig::LocalNames(int first, int count) const {
    std::vector<std::string> names;
    // A negative count means up to the end; the loop also stops at NumLocal, so too large a count
    // just gives fewer names.
    int end = count < 0 ? NumLocal : first + count;
    for (int i = first; i < end && i < NumLocal; i++)
        names.push_back(Local[i].Name);
    return names;
}

int PaneRig::Drives() const {
    int drives = 0;
    while (drives < NumLocal && Local[drives].Type == 0)
        drives++;
    return drives;
}

void PaneRig::Click(void (*handler)(int, int), int x, int row, int presses) {
    // Rows are 14 pixels high from y 112, and 7 more reaches the middle: row 2 gives 147.
    host.Move(x, 112 + 14 * row + 7);
    for (int i = 0; i < presses; i++) {
        host.Press(apps::HeadlessHost::Left);
        host.Release(apps::HeadlessHost::Left);
    }
    // The handler must not run before the program sees the button down, so this polls until the
    // scripted press arrives.
    while (!LeftPressed()) {
    }
    handler(MouseX(), MouseY());
}

} // namespace testsupport
