/*
 * Maps characters to scan codes and keeps two independent views of the keyboard. Make and Break
 * change just the port value, while Type changes just the queue that TakeKey drains from the
 * front, so a full keystroke takes calls to both sides. All three raise the version.
 */
#include "pc/keyboard.h"

#include <cstring>

namespace pc {

uint8_t scan::ForChar(uint8_t character) {
    // Each row of the US layout, unshifted and shifted, with the scan code of its first key.
    struct Row {
        const char *plain, *shifted;
        uint8_t first;
    };
    static constexpr Row Rows[] = {
        {"1234567890-=", "!@#$%^&*()_+", 0x02},
        {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
    };
    switch (character) {
    case 27:
        return Esc;
    case 8:
        return Backspace;
    case 9:
        return Tab;
    case 13:
        return Enter;
    case ' ':
        return Space;
    }
    // strchr matches the terminator when asked for 0, so without this test a null would return
    // 0x02 + 12, the Backspace code.
    if (character == 0) return 0;
    for (const Row &row : Rows) {
        for (const char *keys : {row.plain, row.shifted}) {
            if (const char *hit = std::strchr(keys, character))
                return static_cast<uint8_t>(row.first + (hit - keys));
        }
    }
    return 0;
}

void Keyboard::Make(uint8_t scancode) {
    port60_ = scancode;
    ++version_;
}

void Keyboard::Break(uint8_t scancode) {
    port60_ = scancode | scan::Released;
    ++version_;
}

void Keyboard::Type(uint8_t character, uint8_t scancode) {
    codes_.push_back(character);
    // F1 queues 0 and then 0x3B, so its reader must call TakeKey twice.
    if (character == 0) codes_.push_back(scancode);
    ++version_;
}

uint8_t Keyboard::TakeKey() {
    if (codes_.empty()) return 0;
    uint8_t code = codes_.front();
    codes_.pop_front();
    return code;
}

} // namespace pc
