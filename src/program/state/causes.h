#pragma once
// Why a transfer did not do what it was to do, and the one table that puts each cause into the
// window's notice and into the command line's words.
#include <cstdint>
#include <span>

enum class Cause : uint8_t {
    None,
    NoAnswer,       // the calculator did not answer in time
    Damaged,        // a packet came that cannot be, or whose checksum does not match
    LastAnswerLost, // all was sent, but the answer to the last packet did not come
    Garbled,        // the calculator found a packet the PC sent damaged, each time it went
    Refused,        // the calculator or its user said no (its code with it, where it sent one)
    NoSuchVariable, // the calculator holds no variable of the name asked for
    NoRoom,         // the calculator's memory is full
    NotVarFile,     // the file to send is no whole TI-86 variable or group file
    CannotWrite,    // the PC could not write the file
    CannotRead,     // the PC could not read the file to send
    NoCable,        // no cable at the port
    ListingFull,    // the calculator holds more than its pane shows
};

struct CauseText {
    Cause cause;
    const char *notice[2]; // the notice's two rows, centred between the panes
    const char *words;     // the command line's
};

// Every cause's row, None's first.
std::span<const CauseText> CauseTexts();
const CauseText &TextOf(Cause cause);
