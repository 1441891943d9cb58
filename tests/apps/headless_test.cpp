// The headless runner: its script's steps, the screen dumps it writes and tarvik-headless itself.
#include "apps/png/png.h"
#include "console/console.h"
#include "console/mouse.h"
#include "tests/support/harness.h"
#include "tests/support/program_run.h"
#include "tests/support/trace_reader.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::Session;

// What the headless host's script does to a program that polls like the real one.
class Script : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so every test starts with its own session and
    // no scripted events left over from another.
    Session session;
};

// Both loops end only through polling: the first needs a poll that sees the button down, the
// second a later poll that sees it up. If the click's two halves were delivered together, the
// press would be missed and the first loop would go on spinning.
TEST_F(Script, PressIsSeenBeforeItsRelease) {
    session.Click(100, 200);
    InitMouse();
    while (!LeftPressed()) {
    }
    EXPECT_EQ(MouseX(), 100);
    EXPECT_EQ(MouseY(), 200);
    while (LeftPressed()) {
    }
}

TEST_F(Script, KeysArriveInOrderAndEscFollowsTheScript) {
    // Delete is an extended key, so getch() gives it in two calls, first 0 and then the scan code
    // 83. That is why three scripted keys become four codes before the 27, which the script itself
    // never asks for.
    session.Key('a').Key(pc::scan::Delete).Enter();
    std::vector<int> codes;
    // The code is stored before it is tested, so the closing 27 lands in the vector too. The 0
    // that leads an extended key does not end the loop.
    for (int code = 0; code != 27;)
        codes.push_back(code = getch());
    EXPECT_EQ(codes, (std::vector<int>{'a', 0, 83, 13, 27}));
}

TEST_F(Script, WaitLetsTheTicksGoBy) {
    std::vector<uint16_t> seen;
    // The callback sits between the wait and 'y', so it records the tick count while the second
    // getch() below is still waiting.
    session.Key('x').Wait(18).Then([&] { seen.push_back(BiosTicks()); }).Key('y');
    EXPECT_EQ(getch(), 'x');
    uint16_t start = BiosTicks();
    EXPECT_EQ(getch(), 'y');
    ASSERT_EQ(seen.size(), 1u);
    // The subtraction is done in int, so the cast back to 16 bits keeps the difference right when
    // the counter wraps: from 65530 to 12 gives -65518, which becomes 18. The upper bound leaves
    // two ticks of slack.
    EXPECT_GE(uint16_t(seen[0] - start), 18);
    EXPECT_LE(uint16_t(seen[0] - start), 20);
}

TEST_F(Script, CheckpointSeesTheScreenOfThatMoment) {
    std::string seen;
    // The checkpoint must run only once the program asks for the key after '1'. Run together with
    // the delivery of '1', it would still find the box characters, because "new" is written after
    // that key has been read.
    session.Key('1').Then([&] { seen = session.Row(2).substr(0, 3); }).Key('2');
    textmode(16);
    gotoxy(1, 2);
    cputs("\xDA\xC4\xBF");
    while (getch() != '1') {
    }
    gotoxy(1, 2);
    cputs("new");
    while (getch() != '2') {
    }
    EXPECT_EQ(seen, "new");
}

TEST_F(Script, CtrlHeldShowsInPort60) {
    std::vector<int> seen;
    // Pressing Ctrl puts its scan code 0x1D in the port, and releasing it gives the same code with
    // the top bit set, 0x1D + 0x80 = 0x9D. No key is scripted, so the getch() loop below is what
    // drives these steps.
    session.CtrlDown().Then([&] { seen.push_back(inportb(0x60)); }).CtrlUp().Then([&] {
        seen.push_back(inportb(0x60));
    });
    while (getch() != 27) {
    }
    EXPECT_EQ(seen, (std::vector<int>{0x1D, 0x9D}));
}

TEST(ScriptDeathTest, ProgramThatNeverEndsFailsWithItsScreen) {
    // The statement runs in a child process and its error output is matched against the text. The
    // loop only polls and never takes a key, so nothing in the program itself can end it.
    EXPECT_DEATH(
        {
            Session session;
            textmode(16);
            cputs("stuck here");
            for (;;)
                kbhit();
        },
        "stuck here");
}

class Dumps : public ::testing::Test {
  protected:
    void SetUp() override {
        textmode(16);
        textattr(0x1E);
        gotoxy(1, 1);
        cputs("\xDA\xC4\xBF Tarvik v0.1\xE1");
        // Row 24 rather than 25, since a character written in the last column of the bottom row
        // would scroll the screen and move the first line the tests look at.
        gotoxy(80, 24);
        cputs("\x10");
    }
    Session session;
};

TEST_F(Dumps, TextGridHasTwentyFiveLinesOfEighty) {
    std::string text = apps::TextDump(session.machine().screen);
    std::vector<std::string> lines;
    // Only text closed by a newline is collected, so a last line without one would leave the count
    // at 24.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 25u);
    // The text is UTF-8, so the frame characters take several bytes each. The padding counts
    // cells: 16 written and 64 blank make 80.
    EXPECT_EQ(lines[0], "┌─┐ Tarvik v0.1ß" + std::string(64, ' '));
    EXPECT_EQ(lines[23], std::string(79, ' ') + "►");
    EXPECT_EQ(lines[24], std::string(80, ' '));
}

TEST_F(Dumps, AttributeGridIsHex) {
    std::string attrs = apps::AttrDump(session.machine().screen);
    // Each row is 80 cells of two hex digits plus a newline, 161 characters.
    ASSERT_EQ(attrs.size(), 25u * 161);
    EXPECT_EQ(attrs.substr(0, 6), "1E1E1E");
    // The 16 characters written fill digits 0 to 31, so offset 30 is the sixteenth cell and offset
    // 32 the first untouched one, still in the default attribute 07.
    EXPECT_EQ(attrs.substr(30, 4), "1E07"); // the last character and the cell after it
}

TEST_F(Dumps, PngHoldsTheFrameInThePalettesColours) {
    testsupport::TempDir dir;
    std::string path = (dir.Path() / "screen.png").string();
    ASSERT_TRUE(apps::WritePng(session.machine().screen, path));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 350u);
    // The format has to be set between the two read calls, and before the buffer is sized, because
    // PNG_IMAGE_SIZE works from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which the offset sum in the lambda below
    // relies on.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto colour = [&](int x, int y) {
        const uint8_t *p = &rgb[(y * 640 + x) * 3];
        return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    };
    // A row is 350 / 25 = 14 pixels high, so y = 7 is in the middle of the first row, where the
    // line runs. Attribute 0x1E gives foreground 14 and background 1.
    EXPECT_EQ(colour(Session::CellX(2), 7), pc::Palette[14]); // the frame line, yellow
    EXPECT_EQ(colour(Session::CellX(2), 1), pc::Palette[1]);  // above it, blue
    EXPECT_EQ(colour(Session::CellX(40), Session::CellY(10)), pc::Palette[0]);
}

// The tarvik-headless program itself, a copy of it in a folder of the test's own (so a
// tarvik.ini beside the executable would show), on the virtual TI-86.
class HeadlessProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy_file(TARVIK_HEADLESS_PROGRAM, program);
        dir.Dir("calc");
    }

    // The arguments are taken by value, so putting the script's name in front leaves the caller's
    // list as it was; the trace test reads its own list again after the run.
    testsupport::ProgramRun Run(const std::string &script, std::vector<std::string> args,
                                std::string trace = "") {
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before the program starts.
        std::ofstream(dir.Path() / "script") << script;
        args.insert(args.begin(), "script");
        return testsupport::RunProgram(program.string(), args, dir.Path(),
                                       {{"TARVIK_LINK", "virtual"},
                                        {"TARVIK_CALC_DIR", (dir.Path() / "calc").string()},
                                        {"TARVIK_CALC_FAULTS", ""},
                                        {"TARVIK_TRACE", trace}});
    }

    // A file that cannot be opened gives an empty string, so a missing file shows up as a failed
    // search in the test that reads it.
    std::string Read(const std::string &relative) const {
        std::ifstream in(dir.Path() / relative);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // This must stay declared before the program's path, whose initialiser uses it.
    testsupport::TempDir dir;
    std::filesystem::path program = dir.Path() / "tarvik-headless";
};

TEST_F(HeadlessProgram, HelpGivesTheScriptLanguage) {
    testsupport::ProgramRun run =
        testsupport::RunProgram(program.string(), {"--help"}, dir.Path(), {});
    EXPECT_EQ(run.status, 0);
    for (const char *event : {"move X Y", "click X Y", "press BUTTON", "release BUTTON",
                              "ctrl down|up", "wait TICKS", "key NAME", "key TEXT", "dump NAME"})
        EXPECT_NE(run.out.find(event), std::string::npos) << event;
}

TEST_F(HeadlessProgram, VersionAsTheOtherProgramsGiveIt) {
    testsupport::ProgramRun run =
        testsupport::RunProgram(program.string(), {"--version"}, dir.Path(), {});
    EXPECT_EQ(run.status, 0);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(run.out.rfind("tarvik-headless ", 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    EXPECT_EQ(run.err, "");
}

// A line not understood stops the run before it starts, naming its place.
TEST_F(HeadlessProgram, AnUnknownWordIsAUsageErrorNamingTheLine) {
    for (const char *line : {"press bogus", "release", "ctrl sideways", "click 1 2 3", "wait -1",
                             "dump a b", "jump 3"}) {
        SCOPED_TRACE(line);
        // The bad line comes third, after a comment and a valid step, which shows that comment
        // lines count in the numbering.
        testsupport::ProgramRun run = Run(std::string("# first\nwait 1\n") + line + "\n", {"out"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(std::string("script:3: not understood: ") + line, 0), 0u)
            << run.err;
        EXPECT_FALSE(dir.Exists("out"));
    }
}

TEST_F(HeadlessProgram, MakesItsOutputFolder) {
    testsupport::ProgramRun run = Run("dump screen\n", {"new/out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(Read("new/out/screen.txt").find("Tarvik"), std::string::npos);
    EXPECT_TRUE(dir.Exists("new/out/screen.png"));
}

// Every dump that could not be written is named, and the run fails.
TEST_F(HeadlessProgram, ADumpNotWrittenFailsTheRun) {
    // The output folder is created but not a subfolder named in a dump, so the first dump fails in
    // both formats. The second must still be written.
    testsupport::ProgramRun run = Run("dump missing/screen\ndump screen\n", {"out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + (dir.Path() / "out/missing/screen.txt").string()),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("cannot write " + (dir.Path() / "out/missing/screen.png").string()),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(dir.Exists("out/screen.txt"));
}

// A port chosen by a script is kept in the run's own tarvik.ini, never in the one beside the
// executable, which the window reads.
TEST_F(HeadlessProgram, KeepsItsOwnTarvikIni) {
    const std::string clickPortUp = "click " + std::to_string(testsupport::button::PortUp.MidX()) +
                                    " " + std::to_string(testsupport::button::PortUp.MidY()) + "\n";
    struct Case {
        std::vector<std::string> args;
        // Without an option the file goes into the output folder; --ini puts it at the path given
        // instead.
        const char *ini;
    } cases[] = {{{"out"}, "out/tarvik.ini"}, {{"--ini", "mine.ini", "out"}, "mine.ini"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini);
        testsupport::ProgramRun run = Run(clickPortUp, c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(Read(c.ini).find("[Lpt#]\n2\n"), std::string::npos) << Read(c.ini);
        EXPECT_FALSE(dir.Exists("tarvik.ini"));
    }
}

// The listing the Update button starts, in the trace asked for either way.
TEST_F(HeadlessProgram, WritesTheWireTrace) {
    const std::string clickUpdate = "click " + std::to_string(testsupport::button::Update.MidX()) +
                                    " " + std::to_string(testsupport::button::Update.MidY()) + "\n";
    struct Case {
        std::vector<std::string> args;
        const char *environment;
    } cases[] = {{{"--trace", "option.trace", "out"}, ""}, {{"out"}, "variable.trace"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.environment);
        testsupport::ProgramRun run = Run(clickUpdate, c.args, c.environment);
        EXPECT_EQ(run.status, 0) << run.err;
        // A non-empty variable names the trace file; otherwise it is the word after --trace, at
        // index 1.
        testsupport::Trace trace =
            testsupport::ReadTrace(dir.Path() / (*c.environment ? c.environment : c.args[1]));
        EXPECT_EQ(trace.unreadable, std::vector<std::string>{});
        std::vector<std::string> packets = trace.Packets();
        // Six is the least for which the first four and the last two packets do not overlap, and
        // stopping here keeps the iterator sums below in range.
        ASSERT_GE(packets.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(packets.begin(), packets.begin() + 4),
                  (std::vector<std::string>{">REQ", "<ACK", "<DATA", ">ACK"}));
        EXPECT_EQ(std::vector<std::string>(packets.end() - 2, packets.end()),
                  (std::vector<std::string>{"<EOT", ">ACK"}));
        EXPECT_EQ(trace.Events("open").size(), 1u);
    }
}

} // namespace
