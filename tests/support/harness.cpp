/*
 * Turns a chain of calls into a user's session with the program and reads back the text screen it
 * leaves. The input methods hand their events to host_ and return the session, so calls can be
 * chained. TarvikMain is entered only in Run, so the script has to be laid down before that call.
 * The reading methods look at machine_.screen as it stands, also from within a Then checkpoint.
 */
#include "tests/support/harness.h"

#include "shell/buttons.h"
#include "shell/main.h"
#include "state/state.h"

namespace testsupport {

Session::Session() : host_(clock_), machine_(clock_, host_) {
    machine_.SetTimeOfDay(StartOfDayMicros);
    ResetState();
}

Session &Session::Move(int x, int y) {
    host_.Move(x, y);
    return *this;
}

Session &Session::Click(int x, int y) {
    return Move(x, y).Press().Release();
}

Session &Session::RightClick(int x, int y) {
    return Move(x, y).Press(apps::HeadlessHost::Right).Release(apps::HeadlessHost::Right);
}

Session &Session::Press(int button) {
    host_.Press(button);
    return *this;
}

Session &Session::Release(int button) {
    host_.Release(button);
    return *this;
}

Session &Session::Key(char character) {
    // The cast keeps codes above 127 positive where char is signed. The argument's type picks the
    // overload: a char is sent as a character, a uint8_t as an extended key.
    host_.Key(static_cast<uint8_t>(character));
    return *this;
}

Session &Session::Key(uint8_t scancode) {
    host_.ExtendedKey(scancode);
    return *this;
}

Session &Session::Type(const std::string &text) {
    for (char c : text)
        Key(c);
    return *this;
}

Session &Session::CtrlDown() {
    host_.CtrlDown();
    return *this;
}

Session &Session::CtrlUp() {
    host_.CtrlUp();
    return *this;
}

Session &Session::Wait(unsigned ticks) {
    host_.Wait(ticks);
    return *this;
}

Session &Session::Then(std::function<void()> checkpoint) {
    host_.Then(std::move(checkpoint));
    return *this;
}

void Session::Run(const std::string &argv0) {
    TarvikMain(argv0.c_str());
}

std::string Session::Row(int row) const {
    std::string text;
    for (int col = 1; col <= pc::Screen::Cols; ++col)
        text += pc::Cp437ToUtf8(Cell(col, row));
    return text;
}

uint8_t Session::Cell(int col, int row) const {
    // Positions count from 1 here and from 0 in the grid, so Cell(14, 3) reads At(13, 2).
    return machine_.screen.At(col - 1, row - 1).ch;
}
uint8_t Session::Attr(int col, int row) const {
    return machine_.screen.At(col - 1, row - 1).attr;
}
std::string Session::Text() const {
    return apps::TextDump(machine_.screen);
}
std::string Session::Text(int col, int row, int length) const {
    return CellText(machine_.screen, col, row, length);
}

} // namespace testsupport
