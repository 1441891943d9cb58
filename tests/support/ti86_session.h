#pragma once
// The whole program on the headless host with the virtual TI-86 on LPT1, for tests of getting
// variables: the calculator holds just the variables a test gives it, and the PC's current
// directory is a fresh folder of its own.
#include "cables/virtual_ti86.h"
#include "tests/support/harness.h"
#include "tests/support/test_files.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// A virtual TI-86 holding just these variables (none of its samples), its memory in folder.
std::unique_ptr<cables::VirtualTi86> CalculatorHolding(pc::Clock &clock,
                                                       const std::filesystem::path &folder,
                                                       const std::vector<Entry> &variables);

class CalcSession {
  public:
    // Time enough for any transfer of the tests to end before the script goes on.
    static constexpr unsigned SettleTicks = 400;

    explicit CalcSession(const std::vector<Entry> &variables);

    Session &session() { return session_; }
    cables::VirtualTi86 &calc() { return *calc_; }

    // Script steps: the listing, every variable selected, the two buttons.
    Session &Update();
    Session &SelectAll();
    Session &Get();
    Session &Group();
    // Lets a transfer run to its end, then checks.
    Session &Settle(std::function<void()> check);
    void Run();

    // The characters of length cells from (col, row), 1-based.
    std::string Text(int col, int row, int length) const;

    std::filesystem::path PcDir() const { return dir_.Path() / "pc"; }
    // Where the calculator keeps its memory.
    std::filesystem::path CalcDir() const { return dir_.Path() / "calc"; }
    std::vector<std::string> PcFiles() const; // sorted
    Bytes Read(const std::string &name) const { return ReadBytes(PcDir() / name); }
    void Write(const std::string &name, const Bytes &bytes) const {
        WriteBytes(PcDir() / name, bytes);
    }

  private:
    TempDir dir_;
    WorkIn cwd_; // the PC's DOS starts in the process's current directory
    Session session_;
    cables::VirtualTi86 *calc_;
};

} // namespace testsupport
