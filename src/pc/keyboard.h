#pragma once
#include <cstdint>
#include <deque>

namespace pc {

// Scan codes (set 1) the program and the hosts name.
namespace scan {
constexpr uint8_t Esc = 0x01, Backspace = 0x0E, Enter = 0x1C, Ctrl = 0x1D, Delete = 0x53;
}

// The keyboard as DOS shows it: a queue of key codes (a key without a character comes as 0 and
// then its scan code) and port 60h, which holds the last scan code the keyboard sent.
class Keyboard {
  public:
    void Make(uint8_t scancode);                  // a key goes down (port 60h)
    void Break(uint8_t scancode);                 // a key comes up (port 60h gets scan | 0x80)
    void Type(uint8_t character, uint8_t scancode); // queues the codes of one keystroke

    bool HasKey() const { return !codes_.empty(); }
    uint8_t TakeKey(); // 0 when nothing waits
    uint8_t Port60() const { return port60_; }

  private:
    std::deque<uint8_t> codes_;
    uint8_t port60_ = 0;
};

} // namespace pc
