#pragma once
// What the cables on a tty share: the rates a serial line runs at, what a tty that cannot be
// used asks of the user, and the settings to put back on every tty a cable holds.
#include "cables/opening.h"

#include <optional>
#include <termios.h>
#include <vector>

namespace cables {

// Start, eight data bits and stop: what one byte takes on the line, in bit times.
constexpr unsigned SerialBitsPerByte = 10;

// The rates a tty can be set to, lowest first.
const std::vector<unsigned> &Bauds();
std::optional<speed_t> SpeedOf(unsigned baud);
// 0 for a speed the table does not know.
unsigned BaudOf(speed_t speed);

// For a tty that is not the user's to open or not there.
const Fixes &TtyFixes();

// Opens a tty without waiting for a carrier, not as a controlling terminal, locked and held
// exclusively; -1 with errno when it cannot be (EBUSY when another program holds it).
int OpenTty(const std::string &path);
// Lets the exclusivity go and closes it.
void CloseTty(int fd);

// The settings a tty had when a cable changed them, put back by RestoreOpenTtys until Forget.
void KeepSettings(int fd, const termios &found);
void ForgetSettings(int fd);
// Puts back the found settings on every tty a cable holds, and lets their exclusivity go (a
// pseudo-terminal whose other side stays open would keep it). Safe in a signal handler: a
// program stopped by a signal leaves its ttys as it found them.
void RestoreOpenTtys();

} // namespace cables
