#pragma once
// End-to-end runs of the whole program on the headless host.
//
//   testsupport::TempDir dir;                      // a fresh directory, removed afterwards
//   testsupport::Session s;                        // virtual clock, headless host, machine;
//                                                  // the program's shared state reset
//   s.machine().ports.Attach(1, 0x378, ...);       // wire what the test needs
//   s.ClickCell(22, 3)                             // the script, played in order
//       .Key('a').Key(pc::scan::Delete).Enter()
//       .Then([&] { EXPECT_EQ(s.Cell(14, 3), '['); })
//       .Esc();
//   s.Run(dir.Program());
//
// The script: Move, Click (pixels, or the middle of a button::), ClickCell (text cell), RightClick,
// Press/Release, Key(char), Key(scan) for keys without a character, Type(text), Enter, Esc,
// Backspace, CtrlDown/Up, Wait(ticks), Then(checkpoint).
//
// Run starts the program with dir/tarvik as its own path, so tarvik.ini is read and written
// in dir. Events come about 60 ms apart; once the script is played, Esc keys follow until the
// program ends (a program that does not end aborts the test with its screen). Checkpoints see
// the screen as it is at that point: Row(r) (80 characters, UTF-8), Cell(col, row) (the code
// page 437 code), Attr(col, row), Text() (the whole grid), Text(col, row, length) (code page
// 437 characters); positions are 1-based.
#include "apps/headless/headless_host.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "tests/support/cell_text.h"
#include "tests/support/main_buttons.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

class Session {
  public:
    // The time of day every session starts at: 9:00, a few ticks past a wrap of the low word.
    static constexpr uint64_t StartOfDayMicros = 9ull * 3600 * 1'000'000;

    Session();

    pc::Machine &machine() { return machine_; }
    pc::VirtualClock &clock() { return clock_; }
    apps::HeadlessHost &host() { return host_; }

    // The centre pixel of a text cell.
    static int CellX(int col) { return (col - 1) * pc::Screen::CellW + pc::Screen::CellW / 2; }
    static int CellY(int row) { return (row - 1) * pc::Screen::CellH + pc::Screen::CellH / 2; }

    Session &Move(int x, int y);
    Session &Click(int x, int y); // left button down and up
    Session &RightClick(int x, int y);
    Session &ClickCell(int col, int row) { return Click(CellX(col), CellY(row)); }
    Session &Click(const Area &button) { return Click(button.MidX(), button.MidY()); }
    Session &RightClick(const Area &button) { return RightClick(button.MidX(), button.MidY()); }
    Session &Press(int button = apps::HeadlessHost::Left);
    Session &Release(int button = apps::HeadlessHost::Left);
    Session &Key(char character);
    Session &Key(uint8_t scancode); // a key without a character, e.g. pc::scan::Delete
    Session &Type(const std::string &text);
    Session &Enter() { return Key('\r'); }
    Session &Esc() { return Key('\x1b'); }
    Session &Backspace() { return Key('\b'); }
    Session &CtrlDown();
    Session &CtrlUp();
    Session &Wait(unsigned ticks);
    Session &Then(std::function<void()> checkpoint);

    void Run(const std::string &argv0);

    std::string Row(int row) const;
    uint8_t Cell(int col, int row) const;
    uint8_t Attr(int col, int row) const;
    std::string Text() const;
    std::string Text(int col, int row, int length) const;
    std::string NoticeText() const { return testsupport::NoticeText(machine_.screen); }

  private:
    pc::VirtualClock clock_;
    apps::HeadlessHost host_;
    pc::Machine machine_;
};

} // namespace testsupport
