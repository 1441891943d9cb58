/*
 * Plays a queue of timed input events into the machine whenever the program polls for input, and
 * turns the screen into text for dumps. The script methods only append closures to script_;
 * PumpEvents takes at most one from the front per call, once the clock has reached last_ plus that
 * event's delay. With the queue empty it feeds Esc instead, and GiveUpIfStuck, called from
 * PumpEvents and Present alike, aborts the process when that does not end the program.
 */
#include "apps/headless/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace apps {

using pc::Screen;

std::string TextDump(const Screen &screen) {
    std::string text;
    for (int row = 0; row < Screen::Rows; ++row) {
        for (int col = 0; col < Screen::Cols; ++col)
            text += pc::Cp437ToUtf8(screen.At(col, row).ch);
        text += '\n';
    }
    return text;
}

std::string AttrDump(const Screen &screen) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (int row = 0; row < Screen::Rows; ++row) {
        for (int col = 0; col < Screen::Cols; ++col) {
            uint8_t attr = screen.At(col, row).attr;
            // High half first: attribute 0x1F becomes "1F".
            text += Hex[attr >> 4];
            text += Hex[attr & 15];
        }
        text += '\n';
    }
    return text;
}

HeadlessHost::HeadlessHost(pc::VirtualClock &clock) : clock_(clock), last_(clock.Micros()) {}

void HeadlessHost::Add(Action action, uint64_t delay) {
    script_.push_back({delay, std::move(action)});
}

void HeadlessHost::Move(int x, int y) {
    Add([=](pc::Machine &pc) { pc.mouse.Move(x, y); });
}

void HeadlessHost::Press(int button) {
    Add([=](pc::Machine &pc) { pc.mouse.Button(button, true); });
}

void HeadlessHost::Release(int button) {
    Add([=](pc::Machine &pc) { pc.mouse.Button(button, false); });
}

// One event holds the whole keystroke, so the key is down and up again within a single poll.
void HeadlessHost::Key(uint8_t character) {
    Add([=](pc::Machine &pc) {
        uint8_t scancode = pc::scan::ForChar(character);
        pc.keyboard.Make(scancode);
        pc.keyboard.Type(character, scancode);
        pc.keyboard.Break(scancode);
    });
}

void HeadlessHost::ExtendedKey(uint8_t scancode) {
    Add([=](pc::Machine &pc) {
        pc.keyboard.Make(scancode);
        pc.keyboard.Type(0, scancode);
        pc.keyboard.Break(scancode);
    });
}

void HeadlessHost::CtrlDown() {
    Add([](pc::Machine &pc) { pc.keyboard.Make(pc::scan::Ctrl); });
}

void HeadlessHost::CtrlUp() {
    Add([](pc::Machine &pc) { pc.keyboard.Break(pc::scan::Ctrl); });
}

void HeadlessHost::Wait(unsigned ticks) {
    // The wait is an empty event with a long delay. The next event's own gap still comes on top of
    // it.
    Add([](pc::Machine &) {}, uint64_t(ticks * 1e6 / pc::Machine::TicksPerSecond));
}

void HeadlessHost::Then(std::function<void()> checkpoint) {
    Add([checkpoint = std::move(checkpoint)](pc::Machine &) { checkpoint(); });
}

void HeadlessHost::PumpEvents(bool idle) {
    GiveUpIfStuck();
    uint64_t due = last_ + (script_.empty() ? EventGapMicros : script_.front().delay);
    uint64_t now = clock_.Micros();
    if (now < due && idle) {
        // The step is cut short at the due time: with 4000 microseconds left the clock moves 4000,
        // not 10000, so an idle poll never overshoots an event.
        clock_.Advance(std::min(IdleStepMicros, due - now));
        now = clock_.Micros();
    }
    if (now < due) return;
    // Delays count from the actual delivery, not from the due time, so a late poll does not
    // release a burst of events.
    last_ = now;
    if (script_.empty()) {
        if (!playedAt_) playedAt_ = now;
        // Esc is typed only into an empty buffer, so unread ones do not pile up.
        if (!pc::Pc().keyboard.HasKey()) pc::Pc().keyboard.Type(27, pc::scan::Esc);
        return;
    }
    // Taken off the queue before it runs, so an action that polls again does not meet itself.
    Event event = std::move(script_.front());
    script_.pop_front();
    event.action(pc::Pc());
}

void HeadlessHost::Present() {
    GiveUpIfStuck();
}

// A program that does not end once the script is played would hang its test; it fails instead,
// showing where it stands.
void HeadlessHost::GiveUpIfStuck() {
    if (!playedAt_ || clock_.Micros() - *playedAt_ < GiveUpMicros) return;
    std::fprintf(stderr, "headless: the program did not end after the script; its screen:\n%s",
                 TextDump(pc::Pc().screen).c_str());
    std::abort();
}

} // namespace apps
