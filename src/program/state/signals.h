#pragma once
// What the program shows and sounds of the link: its notice, its two lamps, and the click.
#include "state/outcome.h"
#include "state/state.h"

// A notice where the time-out's stands, in its colour and with its tone, in place of the one
// there. It is kept in LastNotice, and stays on the screen after its conversation has ended,
// until the user's next click or key (the main loop erases it) or the next conversation (its
// first lamp does).
void ShowNotice(Cause notice);
void TimeOut(); // the notice "TIMEOUT" (or "no cable", when that latched the link)
// The notice "damaged", for a packet other than the one expected, kept in LastDamage (which says
// what the two mean).
void Damaged(uint8_t expected, uint8_t came);
void EraseNotice(); // the notice area blank again, if a notice is there
void Tx(int8_t value);
void Rx(int8_t value);
void Click(); // the 300 Hz, 1 ms click sounded at a bound and when there is nothing to do

// The notices one conversation shows, for its outcome: LastNotice from its start on, with the
// one shown before it back when it showed none.
class NoticeWatch {
  public:
    NoticeWatch() : before_(LastNotice) { LastNotice = Cause::None; }
    // The calculator's code for the refusal shown, or 0.
    uint8_t Code() const { return RefusedByCalculator(LastNotice) ? LastRefusal : 0; }
    ~NoticeWatch() {
        if (LastNotice == Cause::None) LastNotice = before_;
    }
    NoticeWatch(const NoticeWatch &) = delete;
    NoticeWatch &operator=(const NoticeWatch &) = delete;

  private:
    Cause before_;
};
