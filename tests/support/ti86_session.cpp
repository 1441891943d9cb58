/*
 * Sets up a virtual calculator on the program's parallel port and scripts the user's clicks
 * against it. The step methods add to the session's script, which Run plays with the program path
 * inside the temporary folder, so steps come before Run.
 */
#include "tests/support/ti86_session.h"

#include <algorithm>
#include <memory>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

fs::path Made(const fs::path &folder) {
    fs::create_directories(folder);
    return folder;
}

} // namespace

std::unique_ptr<cables::VirtualTi86> CalculatorHolding(pc::Clock &clock, const fs::path &folder,
                                                       const std::vector<Entry> &variables) {
    auto ti86 = std::make_unique<cables::VirtualTi86>(clock, Made(folder).string());
    // The names are copied out first, so that nothing is removed from the calculator's list while
    // it is being walked.
    std::vector<std::string> samples;
    for (const ti86::Variable &v : ti86->Variables())
        samples.push_back(v.name);
    for (const std::string &name : samples)
        ti86->Remove(name);
    for (const Entry &v : variables)
        ti86->Put({v.type, v.name, v.data});
    return ti86;
}

// The members' order matters: the folder must exist before WorkIn enters it, and the session, made
// after that, starts there. Destruction runs backwards, leaving the folder before it is deleted.
CalcSession::CalcSession(const std::vector<Entry> &variables) : cwd_(Made(dir_.Path() / "pc")) {
    auto ti86 = CalculatorHolding(session_.clock(), CalcDir(), variables);
    // Taken before the move: the port owns the calculator from then on.
    calc_ = ti86.get();
    session_.machine().ports.Attach(1, 0x378, std::move(ti86), "virtual TI-86");
}

Session &CalcSession::Update() {
    return session_.Click(button::Update);
}

Session &CalcSession::SelectAll() {
    return session_.RightClick(button::RemoteList);
}

Session &CalcSession::Get() {
    return session_.Click(button::Get);
}

Session &CalcSession::Group() {
    return session_.Click(button::Group);
}

Session &CalcSession::Settle(std::function<void()> check) {
    return session_.Wait(SettleTicks).Then(std::move(check));
}

void CalcSession::Run() {
    session_.Run(dir_.Program());
}

std::string CalcSession::Text(int col, int row, int length) const {
    return session_.Text(col, row, length);
}

std::vector<std::string> CalcSession::PcFiles() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(PcDir()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
