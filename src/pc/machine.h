#pragma once
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/mousedriver.h"
#include "pc/ports.h"
#include "pc/screen.h"

#include <cstdint>
#include <functional>

namespace pc {

// The emulated PC: what DOS, the BIOS, the mouse driver, the EGA, the speaker and the printer
// ports supplied. One instance, reached through Pc().
class Machine {
  public:
    static constexpr double TicksPerSecond = 18.2065;
    static constexpr uint64_t MicrosPerDay = 86'400'000'000;
    static constexpr unsigned IdlePolls = 300; // empty polls in a row after which the host may wait
    static constexpr uint64_t DelaySliceMicros = 10'000; // a delay offers a frame this often
    // A wait on lines that can change at any moment polls them without pause for about a bit of
    // the link (some 60 us), then ever less often, a share of the time waited so far apart.
    static constexpr uint64_t BackOffAfterMicros = 100, MostBackOffMicros = 1000;
    static constexpr unsigned BackOffShare = 8;

    Screen screen;
    Keyboard keyboard;
    MouseDriver mouse;
    Ports ports;
    Dos dos;

    Machine(Clock &clock, Host &host);
    ~Machine();

    Clock &clock() { return clock_; }
    Host &host() { return host_; }

    // BIOS time-of-day count, low 16 bits; counted from local midnight (or from the time of
    // day given to SetTimeOfDay) and restarting there.
    uint16_t Ticks();
    void SetTimeOfDay(uint64_t microsSinceMidnight);

    void Delay(unsigned ms);
    void Sound(int hz); // 0 is off
    int SpeakerHz() const { return speakerHz_; }

    uint8_t In(uint16_t addr); // port 60h is the keyboard's; the printer ports are decoded
    void Out(uint16_t addr, uint8_t value);
    uint16_t PeekWord(uint16_t segment, uint16_t offset); // BIOS data area: LPT table, ticks
    // The program chooses the printer port it is about to set up (lpt 1..3; others are ignored).
    void ChoosePort(int lpt);
    int ChosenLpt() const { return chosenLpt_; } // 1 until the program chooses
    // Runs when the program chooses another port than before: the wiring may set the ports up
    // again first, so a cable plugged in since is found.
    void OnPortChosen(std::function<void(int lpt)> hook) { portChosen_ = std::move(hook); }

    // Called by every keyboard and mouse poll: pumps the host and lets it idle when polls keep
    // finding nothing.
    void PollInput();

  private:
    uint64_t NextTickMicros(uint64_t now) const; // when the tick count next changes
    void AwaitStatusChange(uint16_t addr);
    void StopWatching() { watchedReads_ = 0; }

    Clock &clock_;
    Host &host_;
    uint64_t dayOffset_;
    int speakerHz_ = 0;
    int chosenLpt_ = 1;
    std::function<void(int lpt)> portChosen_;
    unsigned emptyPolls_ = 0;
    uint64_t lastInputVersion_ = 0;
    // The status register the program last read and how often in a row, the same, with nothing
    // else done but reading the ticks: it waits for that status to change. The first reads are
    // free, as a handshake's next step often comes with them.
    static constexpr unsigned FreeReads = 2;
    unsigned watchedReads_ = 0;
    uint16_t watchedAddr_ = 0;
    uint8_t watchedStatus_ = 0;
    uint64_t waitBegan_ = 0;
    uint64_t nextTick_ = 0; // when the tick count next changes, as last worked out
};

Machine &Pc(); // the machine the program runs on; exists while a Machine object lives

} // namespace pc
