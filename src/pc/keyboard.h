#pragma once
#include <cstdint>
#include <deque>

namespace pc {

// Scan codes (set 1) the program and the hosts name.
namespace scan {
constexpr uint8_t Esc = 0x01, Backspace = 0x0E, Tab = 0x0F, Enter = 0x1C, Ctrl = 0x1D,
                  LeftShift = 0x2A, RightShift = 0x36, Alt = 0x38, Space = 0x39, CapsLock = 0x3A,
                  F1 = 0x3B, F10 = 0x44, Home = 0x47, Up = 0x48, PageUp = 0x49, Left = 0x4B,
                  Right = 0x4D, End = 0x4F, Down = 0x50, PageDown = 0x51, Insert = 0x52,
                  Delete = 0x53, F11 = 0x57, F12 = 0x58;
// The second code DOS gives for F11 and F12, which came too late to keep their scan codes.
constexpr uint8_t F11Code = 0x85, F12Code = 0x86;
constexpr uint8_t Released = 0x80; // added to a scan code when the key comes up

// The key that types an ASCII character on a US keyboard; 0 when there is none.
uint8_t ForChar(uint8_t character);
} // namespace scan

// The keyboard as DOS shows it: a queue of key codes (a key without a character comes as 0 and
// then its scan code) and port 60h, which holds the last scan code the keyboard sent.
class Keyboard {
  public:
    void Make(uint8_t scancode);                    // a key goes down (port 60h)
    void Break(uint8_t scancode);                   // a key comes up (port 60h gets scan | 0x80)
    void Type(uint8_t character, uint8_t scancode); // queues the codes of one keystroke

    bool HasKey() const { return !codes_.empty(); }
    uint8_t TakeKey(); // 0 when nothing waits
    uint8_t Port60() const { return port60_; }

    // Changes with every key that goes down, comes up or is typed.
    uint64_t Version() const { return version_; }

  private:
    std::deque<uint8_t> codes_;
    uint8_t port60_ = 0;
    uint64_t version_ = 0;
};

} // namespace pc
