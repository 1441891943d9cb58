#pragma once
// Where the main screen's buttons and a dialog's two buttons are, in screen pixels (corners
// included), for tests that click them.

namespace testsupport {

struct Area {
    int x1, y1, x2, y2;

    constexpr int MidX() const { return (x1 + x2) / 2; }
    constexpr int MidY() const { return (y1 + y2) / 2; }
};

namespace button {

constexpr Area PortDown{43, 20, 84, 48};
constexpr Area PortUp{147, 20, 188, 48};
constexpr Area DelayDown{427, 20, 468, 48};
constexpr Area DelayUp{555, 20, 596, 48};
constexpr Area LocalList{80, 112, 239, 279};
constexpr Area Send{283, 146, 332, 174};
constexpr Area Get{283, 202, 332, 229};
constexpr Area Group{283, 231, 332, 258};
constexpr Area RemoteList{376, 112, 567, 279};
constexpr Area Delete{75, 300, 148, 328};
constexpr Area NewDir{171, 300, 244, 328};
constexpr Area Update{371, 300, 460, 328};
constexpr Area ScrnShot{483, 300, 572, 328};
constexpr Area LocalUp{245, 99, 265, 124};
constexpr Area LocalDown{245, 266, 265, 294};
constexpr Area RemoteUp{573, 99, 593, 124};
constexpr Area RemoteDown{573, 266, 593, 294};
constexpr Area LocalBar{245, 125, 265, 265};
constexpr Area RemoteBar{573, 125, 593, 265};

// A dialog's OK and CANCEL (the capture's SAVE stands where CANCEL does).
constexpr Area Ok{371, 132, 444, 159};
constexpr Area Cancel{371, 161, 444, 188};

} // namespace button

} // namespace testsupport
