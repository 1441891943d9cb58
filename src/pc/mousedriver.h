#pragma once
#include <cstdint>

namespace pc {

// The int 33h mouse driver: pointer position in the 640x350 frame, the button-state word
// (bit 0 left, 1 right, 2 middle), press and release counts, and the visibility level
// (0 shown; each hide lowers it; a show raises it but never above 0).
class MouseDriver {
  public:
    static constexpr int Left = 0, Right = 1, Middle = 2, Buttons = 3; // the buttons' numbers

    // Driver functions, named by their int 33h numbers.
    int Reset();                                     // 00h: returns -1 (driver present)
    void Show();                                     // 01h
    void Hide();                                     // 02h
    void Status(int &buttons, int &x, int &y) const; // 03h
    void SetPosition(int x, int y);                  // 04h
    void PressInfo(int button, int &buttons, int &count, int &x, int &y);   // 05h
    void ReleaseInfo(int button, int &buttons, int &count, int &x, int &y); // 06h
    void SetHorizontalRange(int min, int max);                              // 07h
    void SetVerticalRange(int min, int max);                                // 08h
    void SetExclusion(int x1, int y1, int x2, int y2);                      // 10h
    void SetSpeed(int horizontal, int vertical);                            // 0Fh
    void SoftReset();                                                       // 21h

    // What the host feeds in.
    void Move(int x, int y); // clamped to the range
    void Button(int button, bool down);

    // What the host draws.
    bool PointerVisible() const;
    int X() const { return x_; }
    int Y() const { return y_; }

    // Changes with every move and every button change the host feeds in.
    uint64_t Version() const { return version_; }

  private:
    struct Record { // presses or releases of one button since the last query
        int count = 0, x = 0, y = 0;
    };

    static void Take(Record &record, int &count, int &x, int &y);

    int x_ = 320, y_ = 175;
    int buttons_ = 0;
    int level_ = -1;
    Record presses_[Buttons], releases_[Buttons];
    int minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 349;
    bool excluding_ = false;
    int exX1_ = 0, exY1_ = 0, exX2_ = -1, exY2_ = -1;
    uint64_t version_ = 0;
};

} // namespace pc
