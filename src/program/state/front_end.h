#pragma once
// What the program asks of the front end it runs under. The window's ways are the defaults: the
// program asks its user itself, in its own dialogs. A front end with ways of its own installs
// them with UseFrontEnd; ResetState puts the window's back.
#include "state/outcome.h"
#include "state/state.h"

#include <cstddef>
#include <cstdint>

// How a file the calculator offers is named: asked of the user as the window asks, named by the
// front end, or skipped because a file of the name exists and the front end leaves it.
enum class Naming : uint8_t { Ask, Named, Skipped };

// How the program's questions are answered: by its user at the keyboard and mouse, or, for a
// front end nobody sits at, the same way every time (a file that exists replaced, or kept) with
// no notice waiting for a key.
enum class Answers : uint8_t { ByUser, Replace, Keep };

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // The file an offer lands in (a backup when var's Type is BackupType), put in name.
    virtual Naming NameOffer(const VarType &, char *, size_t) { return Naming::Ask; }
    // What became of one offer, as soon as it is known.
    virtual void Landed(const Item &) {}
    // How many entries of the calculator's listing the calculator pane keeps.
    virtual int16_t RemoteRoom() { return MaxRemote; }
    virtual Answers HowAnswered() { return Answers::ByUser; }
    // A variable or file of total bytes (0: not known) begins to cross the link.
    virtual void Progress(const char *, uint64_t) {}
};

FrontEnd &Front();
void UseFrontEnd(FrontEnd &front);
// Whether a user sits at the program to answer its questions and dismiss its notices.
bool UserAnswers();
