// Transfers as long as the calculator takes, over a GrayLink at the line's own pace: tarvik run
// as its own process, from the command line and from the window, to tarvik-ti86 across a pty,
// and what it sent compared byte for byte with what comes back. Each takes the line some
// seconds at 9600 baud; the benchmark bench_wire runs every size at both rates.
#include "tests/support/far_ti86.h"
#include "tests/support/graylink_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "tests/support/ti86_session.h"
#include "ti86/calculator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using testsupport::Bytes;
using testsupport::Front;

// A name of one letter leaves the most room in a variable file's 16-bit length.
constexpr size_t Largest = 0xFFFF - 8 - 1;

Bytes Pattern(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; i++)
        data[i] = uint8_t(i * 131 + (i >> 8));
    return data;
}

// tarvik-ti86 on a calculator holding nothing, and the PC's folders: one to send from, one to
// get into.
struct Far {
    // At the line's baud, and the calculator's bit time (0: none).
    explicit Far(unsigned baud, unsigned bitMicros = 0)
        : ti86(calc.string(), "", bitMicros), gray(TARVIK_EXE, ti86.Path(), baud) {}

    testsupport::TempDir dir;
    fs::path pc = Made(dir.Path() / "pc"), back = Made(dir.Path() / "back");
    fs::path calc = Empty(dir.Path() / "calc");
    testsupport::FarTi86 ti86;
    testsupport::GrayLinkRun gray;

  private:
    static fs::path Made(const fs::path &folder) {
        fs::create_directories(folder);
        return folder;
    }
    static fs::path Empty(const fs::path &folder) {
        pc::VirtualClock clock;
        testsupport::CalculatorHolding(clock, folder, {});
        return folder;
    }
};

struct Case {
    const char *name;
    unsigned baud;
    unsigned bitMicros;
    Front front;
    size_t size;
};

class RealWire : public ::testing::TestWithParam<Case> {};

TEST_P(RealWire, AVariableSentComesBackWhole) {
    const Case &c = GetParam();
    Far far(c.baud, c.bitMicros);
    ASSERT_NE(far.ti86.Path(), "");
    const Bytes file = testsupport::VarFile({{0x12, "L", Pattern(c.size)}});
    testsupport::WriteBytes(far.pc / "L.86p", file);
    testsupport::TimedRun sent = far.gray.Send(c.front, far.pc, "L.86p");
    ASSERT_EQ(sent.run.status, 0) << sent.run.err;
    EXPECT_EQ(sent.run.err, "");
    EXPECT_EQ(far.ti86.Event(), "received L");
    testsupport::TimedRun got = far.gray.GetAll(c.front, far.back);
    ASSERT_EQ(got.run.status, 0) << got.run.err;
    EXPECT_TRUE(testsupport::ReadBytes(far.back / "L.86p") == file);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RealWire,
    ::testing::Values(
        Case{"SixKilobytesAt9600FromTheCommandLine", 9600, 0, Front::CommandLine, 6000},
        // Where the calculator's wire is slower than the serial line.
        Case{"TwentyFourKilobytesAt115200FromTheWindow", 115200, ti86::Calculator::RealBitMicros,
             Front::Window, 24 * 1024},
        Case{"TheLargestAt115200FromTheCommandLine", 115200, 0, Front::CommandLine, Largest}),
    [](const auto &info) { return std::string(info.param.name); });

// All four sections, the third (user memory beyond 64 KB) among them, restored from the window
// and received back as they went.
TEST(RealWireBackup, AFourSectionBackupRestoredAt9600FromTheWindowComesBackWhole) {
    Far far(9600);
    ASSERT_NE(far.ti86.Path(), "");
    // The user memory's packet alone takes the line longer than the program waits for its ACK.
    const testsupport::Sections sections{Pattern(300), Pattern(6000), Pattern(400), Pattern(200)};
    testsupport::WriteBytes(far.pc / "all.86b", testsupport::BackupFile(sections));
    testsupport::TimedRun restored = far.gray.Send(Front::Window, far.pc, "all.86b");
    ASSERT_EQ(restored.run.status, 0) << restored.run.err;
    EXPECT_EQ(far.ti86.Event(), "restored");
    testsupport::TimedRun received =
        far.gray.Receive(far.back, "all.86b", [&] { far.ti86.Command("backup"); });
    ASSERT_EQ(received.run.status, 0) << received.run.err;
    // From the header on; the comment before it is the writer's.
    constexpr size_t HeaderAt = 0x37;
    Bytes sent = testsupport::BackupFile(sections),
          back = testsupport::ReadBytes(far.back / "all.86b");
    ASSERT_GT(back.size(), HeaderAt);
    EXPECT_TRUE(Bytes(back.begin() + HeaderAt, back.end()) ==
                Bytes(sent.begin() + HeaderAt, sent.end()));
}

} // namespace
