#pragma once
// Everything the PC asks of whatever presents it: the window, the headless runner, the
// commands' silent screen. Its devices have interfaces of their own: the clock (pc/clock.h) and
// what stands behind a printer port (pc/parport.h).

namespace pc {

// Presents the machine and feeds it input: the SDL window or the headless script runner.
class Host {
  public:
    virtual ~Host() = default;
    // Deliver pending input to the keyboard and mouse. When idle is true the program has found
    // nothing for a while; the host may then wait briefly for the next event.
    virtual void PumpEvents(bool idle) = 0;
    // Offered whenever the program reads the tick count; presents a changed frame at most
    // about 60 times a second.
    virtual void Present() {}
    virtual void SpeakerChanged(int hz) { (void)hz; }
    // The program pauses for ms; the pause made is the one returned, so a host that knows a
    // pause is needless may cut it short.
    virtual unsigned Pause(unsigned ms) { return ms; }
};

} // namespace pc
