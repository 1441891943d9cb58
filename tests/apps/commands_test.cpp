// The commands, end to end: the built tarvik run as a shell runs it, against the virtual TI-86
// keeping its memory in a fresh folder.
#include "cables/virtual_ti86.h"
#include "tests/support/bitmap_reader.h"
#include "tests/support/far_ti86.h"
#include "tests/support/program_run.h"
#include "tests/support/test_files.h"
#include "tests/support/ti86_session.h"
#include "tests/support/trace_reader.h"
#include "ui/ui.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testsupport::Bytes;
using testsupport::Entry;
using testsupport::Lines;
using testsupport::ProgramRun;
using testsupport::ReadBytes;
using testsupport::SplitLines;
using testsupport::VarFile;
using testsupport::WriteBytes;
using Env = std::map<std::string, std::string>;

std::string Trimmed(std::string text) {
    // For text of spaces alone the search gives npos, and npos + 1 wraps to 0, so everything is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The files of a folder by name, with their bytes.
std::map<std::string, Bytes> Files(const fs::path &folder) {
    // The map sorts by name, so two folders compare equal whatever order the directory is read in.
    std::map<std::string, Bytes> files;
    for (const auto &entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadBytes(entry.path());
    return files;
}

// A picture's pixels as the calculator's screen holds them: rows of 16 bytes, 1 dark.
Bytes ScreenBits(const std::vector<std::vector<bool>> &dark) {
    Bytes bits(ti86::LcdBytes);
    // Pixel 10 of row 1 goes to byte 1 * 16 + 10 / 8 = 17 with the mask 0x80 >> 2 = 0x20: the
    // leftmost pixel is the top bit.
    for (size_t y = 0; y < 64; y++)
        for (size_t x = 0; x < 128; x++)
            if (dark[y][x]) bits[y * 16 + x / 8] |= uint8_t(0x80 >> x % 8);
    return bits;
}

// A file that cannot be read or has another size gives no bytes, so the comparison with the
// pattern fails and the loops below never index past the picture.
Bytes DecodedBmp(const fs::path &file) {
    testsupport::Bitmap bmp;
    std::string error;
    if (!testsupport::ReadBitmap(ReadBytes(file), bmp, error) || bmp.width != 128 ||
        bmp.height != 64)
        return {};
    std::vector<std::vector<bool>> dark(64, std::vector<bool>(128));
    // Only pure black counts as dark; a dark grey would show up as a difference.
    for (size_t y = 0; y < 64; y++)
        for (size_t x = 0; x < 128; x++)
            dark[y][x] = bmp.rgb[y][x] == 0x000000;
    return ScreenBits(dark);
}

Bytes DecodedPng(const fs::path &file) {
    png_image image{};
    // libpng's simplified reader refuses an image whose version is not set first.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    // Set between the two read calls: it makes libpng deliver one grey byte for each pixel,
    // whatever the file holds, and PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_GRAY;
    Bytes gray(PNG_IMAGE_SIZE(image));
    // The size is tested first, so a picture of other dimensions is never decoded.
    bool read = image.width == 128 && image.height == 64 &&
                png_image_finish_read(&image, nullptr, gray.data(), 0, nullptr);
    // Needed for the case where the finishing call was skipped and the reader still holds its
    // memory; after a finished read it does no harm.
    png_image_free(&image);
    if (!read) return {};
    std::vector<std::vector<bool>> dark(64, std::vector<bool>(128));
    for (size_t y = 0; y < 64; y++)
        for (size_t x = 0; x < 128; x++)
            dark[y][x] = gray[y * 128 + x] < 128;
    return ScreenBits(dark);
}

// No two neighbouring bytes alike, and no row like the row above or below.
Bytes Pattern() {
    Bytes lcd(ti86::LcdBytes);
    // Byte 0 is 1, byte 1 is 30 and byte 16 is 8, so a picture shifted by a byte or a row, or
    // turned upside down, does not match. Sums above 255 wrap.
    for (size_t i = 0; i < lcd.size(); i++)
        lcd[i] = uint8_t(i / 16 * 7 + i % 16 * 29 + 1);
    return lcd;
}

// Each test gets a fresh folder with pc, where the commands run and leave their files, and calc,
// the calculator's memory. The commands are processes of their own, so the tests prepare and
// inspect the calculator by opening a VirtualTi86 on the same folder before or after a run, not
// during it.
struct CommandsTest : ::testing::Test {
    testsupport::TempDir dir;
    // Built from dir's path, so dir has to be declared before them.
    fs::path pc = dir.Path() / "pc", calc = dir.Path() / "calc";
    testsupport::RunOptions options;

    // calc is not made here. A calculator opened on a new folder starts with sample variables such
    // as A, RATE and MAZE, which many tests ask for; the others call Empty first.
    CommandsTest() { fs::create_directories(pc); }

    // The calculator's memory as its folder keeps it.
    static std::vector<ti86::Variable> Memory(const fs::path &folder, uint32_t *free = nullptr) {
        // Declared before the calculator that is given it, so it is destroyed after it.
        pc::VirtualClock clock;
        cables::VirtualTi86 ti86(clock, folder.string());
        if (free) *free = ti86.FreeMemory();
        return ti86.Variables();
    }

    // A calculator in folder holding nothing.
    static void Empty(const fs::path &folder) {
        pc::VirtualClock clock;
        cables::VirtualTi86 ti86(clock, folder.string());
        // A copy of the list, since Remove changes what the calculator holds while the loop runs.
        // The folder stays empty when it is next opened; the tests that call this count on it.
        std::vector<ti86::Variable> all = ti86.Variables();
        for (const ti86::Variable &v : all)
            ti86.Remove(v.name);
    }

    // Runs the words exactly as given, in pc. The member options applies too, so a test that
    // changes it changes each later run of its own.
    ProgramRun RunRaw(const std::vector<std::string> &args, const Env &extra = {},
                      const fs::path &calcFolder = {}) {
        // Every variable the program reads for its link, calculator and configuration is set, so
        // the settings of whoever runs the tests do not leak in.
        Env env{{"TARVIK_LINK", "virtual"},
                {"TARVIK_CALC_DIR", (calcFolder.empty() ? calc : calcFolder).string()},
                {"TARVIK_CALC_FAULTS", ""},
                {"XDG_CONFIG_HOME", (dir.Path() / "config").string()}};
        // Comes after the defaults, so a test's value replaces the one of the same name, as the
        // GrayLink tests do with TARVIK_LINK.
        for (const auto &[name, value] : extra)
            env[name] = value;
        return testsupport::RunProgram(TARVIK_EXE, args, pc, env, options);
    }

    // On LPT1, where the virtual TI-86 is, whatever a tarvik.ini beside the build says.
    ProgramRun Tarvik(std::vector<std::string> args, const Env &extra = {},
                      const fs::path &calcFolder = {}) {
        // Put at the end, so a command line with -- in it has to go through RunRaw, or these two
        // would be taken for file names.
        args.insert(args.end(), {"--lpt", "1"});
        return RunRaw(args, extra, calcFolder);
    }
};

TEST_F(CommandsTest, ListMatchesTheCalculatorsFolder) {
    ProgramRun run = Tarvik({"list"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    uint32_t free = 0;
    std::vector<ti86::Variable> memory = Memory(calc, &free);
    ASSERT_GT(memory.size(), 10u);
    // The listing's order: by type, then by name ignoring case.
    auto upper = [](std::string name) {
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        return name;
    };
    // Compares the type's number, not its text, and only then the names.
    std::stable_sort(memory.begin(), memory.end(), [&](const auto &a, const auto &b) {
        return a.type != b.type ? a.type < b.type : upper(a.name) < upper(b.name);
    });
    Lines expected;
    for (const ti86::Variable &v : memory)
        expected.push_back(v.name + '\t' + Trimmed(TypeText(v.type)) + '\t' +
                           std::to_string(v.data.size()));
    // The listing closes with the free memory, a line of two columns where the variables have
    // three.
    expected.push_back("free\t" + std::to_string(free));
    EXPECT_EQ(expected, SplitLines(run.out));
}

// A name's tab, line end or other control character would break the three columns.
TEST_F(CommandsTest, ListedNamesStayInTheirColumn) {
    Empty(calc);
    {
        // The block ends this calculator before the command opens the same folder.
        pc::VirtualClock clock;
        cables::VirtualTi86 ti86(clock, calc.string());
        for (const char *name : {"a\tb", "c\nd", "e\\f", "g\rh"})
            ti86.Put({0x12, name, {1}});
    }
    ProgramRun run = Tarvik({"list"});
    EXPECT_EQ(0, run.status) << run.err;
    Lines lines = SplitLines(run.out);
    // Four variables and the line for the free memory.
    ASSERT_EQ(5u, lines.size()) << run.out;
    // A tab becomes \t, a line feed \n and a carriage return \x0d. The backslash itself is
    // doubled, so a name that really holds one cannot be mistaken for an escape.
    EXPECT_EQ((Lines{"a\\tb\tProgram\t1", "c\\nd\tProgram\t1", "e\\\\f\tProgram\t1",
                     "g\\x0dh\tProgram\t1"}),
              Lines(lines.begin(), lines.begin() + 4));
}

TEST_F(CommandsTest, GetAllWritesWhatTheWindowWrites) {
    ProgramRun run = Tarvik({"get", "--all", "-d", "got/today"}); // the folders are made
    ASSERT_EQ(0, run.status) << run.err;
    std::map<std::string, Bytes> got = Files(pc / "got/today");

    // The window's calculator is loaded with the very variables the command has just fetched, so
    // both ways of getting them must give the same files, byte for byte.
    std::vector<Entry> samples;
    for (const ti86::Variable &v : Memory(calc))
        samples.push_back({v.type, v.name, v.data});
    testsupport::CalcSession window(samples);
    window.Update();
    window.SelectAll();
    window.Get();
    window.Settle([] {});
    window.Run();
    EXPECT_EQ(Files(window.PcDir()), got);
    Lines printed;
    for (const auto &[name, bytes] : got)
        printed.push_back("got/today/" + name);
    Lines out = SplitLines(run.out);
    // Sorted because the command prints in its own order, while printed follows the map's order by
    // name.
    std::sort(out.begin(), out.end());
    EXPECT_EQ(printed, out);
}

// Names that differ only in case would share a file, as DOS takes a name whatever its case: each
// variable gets one of its own, a later one with ~N, the window's get as the command line's,
// and a variable gets the same file whichever are got.
TEST_F(CommandsTest, NamesThatDifferOnlyInCaseEachGetAFile) {
    Empty(calc);
    const std::vector<Entry> variables{{0x12, "AB", {1, 0, 'A'}},
                                       {0x12, "Ab", {1, 0, 'B'}},
                                       {0x00, "A", Bytes(10, 1)},
                                       {0x00, "a", Bytes(10, 2)}};
    {
        pc::VirtualClock clock;
        cables::VirtualTi86 ti86(clock, calc.string());
        for (const Entry &v : variables)
            ti86.Put({v.type, v.name, v.data});
    }
    const std::map<std::string, Bytes> expected{{"A.86n", VarFile({variables[2]})},
                                                {"a~1.86n", VarFile({variables[3]})},
                                                {"AB.86p", VarFile({variables[0]})},
                                                {"Ab~1.86p", VarFile({variables[1]})}};
    ProgramRun run = Tarvik({"get", "--all", "-d", "all"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(expected, Files(pc / "all"));
    EXPECT_EQ((Lines{"all/A.86n", "all/a~1.86n", "all/AB.86p", "all/Ab~1.86p"}),
              SplitLines(run.out));

    testsupport::CalcSession window(variables);
    window.Update();
    window.SelectAll();
    window.Get();
    window.Settle([] {});
    window.Run();
    EXPECT_EQ(expected, Files(window.PcDir()));

    run = Tarvik({"get", "Ab", "-d", "all", "--force"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("all/Ab~1.86p\n", run.out);
    EXPECT_EQ(expected, Files(pc / "all"));
}

TEST_F(CommandsTest, WhatWasGotSendsBack) {
    ProgramRun get = Tarvik({"get", "--all"});
    ASSERT_EQ(0, get.status) << get.err;
    ProgramRun group = Tarvik({"group", "all", "--all"});
    ASSERT_EQ(0, group.status) << group.err;
    // A group's name without an extension gets .86g, and that full name is what is printed.
    EXPECT_EQ("all.86g\n", group.out);
    std::vector<ti86::Variable> original = Memory(calc);
    // Compares by name, not by position, as the order in which variables arrive is not the point.
    // An ASSERT inside the lambda leaves only the lambda, so the second calculator is still
    // checked after a failure with the first.
    auto same = [&](const std::vector<ti86::Variable> &memory) {
        ASSERT_EQ(original.size(), memory.size());
        for (const ti86::Variable &v : original) {
            auto found = std::find_if(memory.begin(), memory.end(),
                                      [&](const auto &m) { return m.name == v.name; });
            ASSERT_NE(found, memory.end()) << v.name;
            EXPECT_EQ(v.type, found->type) << v.name;
            EXPECT_EQ(v.data, found->data) << v.name;
        }
    };

    // Two emptied calculators, one for each way back, so that neither check can pass on what the
    // other sent.
    fs::path each = dir.Path() / "each", grouped = dir.Path() / "grouped";
    Empty(each);
    Empty(grouped);
    std::vector<std::string> files{"send"};
    // The group is left out: it holds the same variables and would hide a single file that failed
    // to carry its own.
    for (const auto &entry : fs::directory_iterator(pc))
        if (entry.path().extension() != ".86g") files.push_back(entry.path().filename().string());
    ProgramRun send = Tarvik(files, {}, each);
    ASSERT_EQ(0, send.status) << send.err;
    EXPECT_EQ("", send.out);
    same(Memory(each));
    send = Tarvik({"send", "all.86g"}, {}, grouped);
    ASSERT_EQ(0, send.status) << send.err;
    same(Memory(grouped));
}

TEST_F(CommandsTest, GroupOfNamedVariables) {
    ProgramRun run = Tarvik({"group", "two", "a", "y1"}); // "a" only ignoring case
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("two.86g\n", run.out);
    std::vector<ti86::Variable> memory = Memory(calc);
    auto named = [&](const std::string &name) {
        auto v = std::find_if(memory.begin(), memory.end(),
                              [&](const auto &m) { return m.name == name; });
        // A name that is not there gives an empty entry, so the file comparison fails instead of
        // reading past the end.
        return v == memory.end() ? Entry{} : Entry{v->type, v->name, v->data};
    };
    // Asked for as "a", the variable is stored under the calculator's own spelling, A.
    EXPECT_EQ(VarFile({named("A"), named("y1")}), ReadBytes(pc / "two.86g"));
}

TEST_F(CommandsTest, ShotIsTheCalculatorsScreen) {
    fs::create_directories(calc);
    // The virtual calculator takes its screen from this file, so a known picture can be put there
    // before the command runs.
    WriteBytes(calc / "lcd.bin", Pattern());
    struct Case {
        std::string asked, written;
        Bytes (*decode)(const fs::path &);
    };
    // The extension chooses the format in any case and is kept as typed; a name without one
    // becomes a .bmp.
    for (const Case &k :
         {Case{"screen.png", "screen.png", DecodedPng}, Case{"screen", "screen.bmp", DecodedBmp},
          Case{"screen.BMP", "screen.BMP", DecodedBmp}}) {
        SCOPED_TRACE(k.asked);
        ProgramRun run = Tarvik({"shot", k.asked});
        ASSERT_EQ(0, run.status) << run.err;
        EXPECT_EQ(k.written + "\n", run.out);
        EXPECT_EQ(Pattern(), k.decode(pc / k.written));
        fs::remove(pc / k.written); // screen.BMP would be screen.bmp
    }
}

TEST_F(CommandsTest, BmpIsTheWindowsBitmap) {
    fs::create_directories(calc);
    WriteBytes(calc / "lcd.bin", Pattern());
    ASSERT_EQ(0, Tarvik({"shot", "screen"}).status);
    Bytes file = ReadBytes(pc / "screen.bmp"), lcd = Pattern();
    // 62 bytes of headers and two-colour palette (14 + 40 + 8), then 64 rows of 16 bytes: 62 +
    // 1024 = 1086.
    ASSERT_EQ(1086u, file.size());
    // A BMP stores its rows from the bottom up, so the first 16 bytes after the headers are the
    // screen's last 16.
    EXPECT_EQ(Bytes(lcd.end() - 16, lcd.end()),
              Bytes(file.begin() + 62, file.begin() + 78)); // the bottom row first
}

// Each command is a program of its own: what it last sends must reach the calculator before it
// ends, or the next command finds the calculator still in the last one's conversation.
TEST_F(CommandsTest, CommandsInARowOverAGrayLink) {
    // One calculator that lives through all five commands, unlike the virtual one, which starts
    // anew inside each process; only so can a conversation left unfinished disturb the next
    // command.
    testsupport::FarTi86 ti86(calc.string());
    ASSERT_FALSE(ti86.Path().empty());
    Env gray{{"TARVIK_LINK", "lpt1=gray:" + ti86.Path()}};
    // The list is repeated right away and comes again after a get and a shot, so each kind of
    // ending is followed by another command.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"list"}, {"list"}, {"get", "A"}, {"shot", "s.png"}, {"list"}}) {
        SCOPED_TRACE(args[0]);
        ProgramRun run = Tarvik(args, gray);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ("", run.err);
    }
}

// Stopped while it waits for a calculator that never answers, a command puts the tty of its
// GrayLink back as it found it.
// A data packet the line damaged on its way (the calculator answers ERR) goes again, and the
// send succeeds; the calculator holds what was sent.
TEST_F(CommandsTest, DataDamagedOnTheLineGoesAgain) {
    Empty(calc);
    const Entry l{0x12, "L", Bytes(500, 0x42)};
    WriteBytes(pc / "L.86p", VarFile({l}));
    // Its RTS for L and the PC's ACK come first, then the DATA header: byte 20 is L's second.
    testsupport::FarTi86 ti86(calc.string(), "garble=20");
    ASSERT_FALSE(ti86.Path().empty());
    ProgramRun run = Tarvik({"send", "L.86p"}, {{"TARVIK_LINK", "lpt1=gray:" + ti86.Path()}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ti86.Event(), "received L");
    ti86.Stop(SIGTERM);
    std::vector<ti86::Variable> held = Memory(calc);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].data, l.data);
}

TEST_F(CommandsTest, ASignalLeavesTheTtyAsItWasFound) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string link = "lpt1=gray:" + std::string(ptsname(master));
    termios before{};
    tcgetattr(master, &before);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        pid_t pid = testsupport::Launch(
            {TARVIK_EXE, "list", "--lpt", "1"}, pc,
            {{"TARVIK_LINK", link}, {"XDG_CONFIG_HOME", (dir.Path() / "config").string()}});
        termios raw{};
        for (int wait = 0; wait < 1000 && tcgetattr(master, &raw) == 0 && (raw.c_lflag & ICANON);
             wait++)
            usleep(5000);
        ASSERT_EQ(raw.c_lflag & ICANON, 0u) << "the command made the tty raw";
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        termios after{};
        tcgetattr(master, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
    }
    close(master);
}

// On a terminal, one line for each variable, replaced in place as it comes and cleared at its
// end, so that only the results stay.
TEST_F(CommandsTest, ProgressOnATerminalOnly) {
    ProgramRun quiet = Tarvik({"get", "MAZE"});
    EXPECT_EQ(0, quiet.status);
    EXPECT_EQ("", quiet.err);
    options.errOnTerminal = true;
    // slow enough for the line to change as the data comes
    ProgramRun shown =
        Tarvik({"get", "MAZE", "A", "--force"}, {{"TARVIK_CALC_FAULTS", "bit-us=40"}});
    EXPECT_EQ(0, shown.status);
    EXPECT_EQ("MAZE.86p\nA.86n\n", shown.out);
    EXPECT_EQ(std::string::npos, shown.err.find('\n')) << "no line stays";
    const std::string erase = "\x1b[K";
    ASSERT_GE(shown.err.size(), 4u);
    EXPECT_EQ("\r" + erase, shown.err.substr(shown.err.size() - 4)) << "cleared at the end";
    size_t first = shown.err.find("\rMAZE "), last = shown.err.rfind("\rMAZE ");
    ASSERT_NE(std::string::npos, last) << shown.err;
    EXPECT_LT(first, last) << "replaced in place";
    std::istringstream line(shown.err.substr(last + 6));
    size_t bytes = 0, total = 0;
    std::string of, unit;
    line >> bytes >> of >> total >> unit;
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(bytes, 1087u);
    EXPECT_EQ("of", of);
    EXPECT_EQ(1087u, total);
    EXPECT_EQ("bytes,", unit);
    EXPECT_NE(std::string::npos, shown.err.find("\rA 0 of 10 bytes, ")) << shown.err;
}

TEST_F(CommandsTest, MissingVariableIsReportedAndTheRestDone) {
    // An empty file is enough to be in the way: what counts is that the name is taken.
    WriteBytes(pc / "RATE.86n", {});
    ProgramRun run = Tarvik({"get", "NOPE", "RATE", "A", "TAUX"});
    // One failure among the names makes the status 1, although A was written.
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("A.86n\n", run.out);
    EXPECT_EQ("tarvik: NOPE: no such variable\n"
              "tarvik: RATE.86n: file exists (--force replaces it)\n"
              "tarvik: TAUX: no such variable\n",
              run.err)
        << "in the order asked";
    EXPECT_TRUE(fs::exists(pc / "A.86n"));
}

TEST_F(CommandsTest, ACaseBlindMatchMustBeUnique) {
    fs::path twins = dir.Path() / "twins";
    Empty(twins);
    {
        pc::VirtualClock clock;
        cables::VirtualTi86 ti86(clock, twins.string());
        ti86.Put({0x12, "Ab", {1}});
        ti86.Put({0x12, "AB", {2}});
    }
    ProgramRun run = Tarvik({"get", "ab"}, {}, twins);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("tarvik: ab: ambiguous: AB or Ab\n", run.err);
    run = Tarvik({"get", "Ab"}, {}, twins);
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("Ab.86p\n", run.out);
    EXPECT_EQ(VarFile({{0x12, "Ab", {1}}}), ReadBytes(pc / "Ab.86p"));
    run = Tarvik({"get", "AB"}, {}, twins);
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("AB~1.86p\n", run.out) << "Ab's file is not AB's";
    EXPECT_EQ(VarFile({{0x12, "Ab", {1}}}), ReadBytes(pc / "Ab.86p"));
}

// A name the calculator does not hold as written is looked for in its listing, ignoring case.
TEST_F(CommandsTest, ANameInAnotherCaseIsFoundInTheListing) {
    ProgramRun run = Tarvik({"get", "maze", "Rate"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("MAZE.86p\nRATE.86n\n", run.out);
}

TEST_F(CommandsTest, FullMemoryRefusesASend) {
    Empty(calc);
    // Each of the two fits an empty calculator, but 120000 bytes do not. The variables are named
    // unlike their files, which shows that the message speaks of the file.
    WriteBytes(pc / "big1.86p", VarFile({{0x12, "BIG1", Bytes(60000, 0x11)}}));
    WriteBytes(pc / "big2.86p", VarFile({{0x12, "BIG2", Bytes(60000, 0x22)}}));
    ProgramRun run = Tarvik({"send", "big1.86p", "big2.86p"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("tarvik: big2.86p: memory full\n", run.err);
    // The refusal of the second leaves the first where it is.
    std::vector<ti86::Variable> memory = Memory(calc);
    ASSERT_EQ(1u, memory.size());
    EXPECT_EQ("BIG1", memory[0].name);
}

TEST_F(CommandsTest, GroupsThatCannotBe) {
    Empty(calc);
    ProgramRun none = Tarvik({"group", "g", "--all"});
    // A group of nothing is an error, because a file was asked for and cannot be made; get --all
    // below has nothing to do and succeeds.
    EXPECT_EQ(1, none.status);
    EXPECT_EQ("tarvik: g.86g: the calculator holds no variables\n", none.err);
    ProgramRun nothing = Tarvik({"get", "--all"});
    EXPECT_EQ(0, nothing.status) << "nothing asked for is all done";
    EXPECT_EQ("", nothing.out);
    {
        pc::VirtualClock clock;
        cables::VirtualTi86 ti86(clock, calc.string());
        // Two times 40000 bytes fit in the calculator's memory, but 80000 are more than one group
        // file takes.
        ti86.Put({0x12, "BIG1", Bytes(40000, 1)});
        ti86.Put({0x12, "BIG2", Bytes(40000, 2)});
    }
    ProgramRun big = Tarvik({"group", "g", "--all"});
    EXPECT_EQ(1, big.status);
    EXPECT_EQ("tarvik: g.86g: too much for one group file\n", big.err);
    // The refusal must not leave a file, not even an empty one.
    EXPECT_FALSE(fs::exists(pc / "g.86g"));
}

// The calculator's packets count from 0: the listing's ACK, its free memory, then one VAR for
// each variable.
// The wrong id is ERR's.
TEST_F(CommandsTest, AListingCutShortIsNoListing) {
    struct Case {
        const char *faults, *err;
    } cases[] = {
        {"wrong-id=1", "tarvik: calculator listing: damaged (DATA expected, ERR came)\n"},
        {"wrong-id=2", "tarvik: calculator listing: damaged (EOT expected, ERR came)\n"},
        {"wrong-id=5", "tarvik: calculator listing: damaged (EOT expected, ERR came)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.faults);
        ProgramRun run = Tarvik({"list"}, {{"TARVIK_CALC_FAULTS", c.faults}});
        EXPECT_EQ(1, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_EQ(c.err, run.err);
    }
}

// Byte 900 and byte 800 fall in MAZE's data.
TEST_F(CommandsTest, AGetThatFailsKeepsTheOldFile) {
    const Bytes old{'o', 'l', 'd'};
    struct Case {
        const char *faults, *err;
    } cases[] = {{"silent-after=900", "tarvik: MAZE: no answer after 4.0 s\n"},
                 {"corrupt=800", "tarvik: MAZE: damaged (bad checksum)\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.faults);
        WriteBytes(pc / "MAZE.86p", old);
        ProgramRun run = Tarvik({"get", "MAZE", "--force"}, {{"TARVIK_CALC_FAULTS", c.faults}});
        EXPECT_EQ(1, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_EQ(c.err, run.err);
        EXPECT_EQ(old, ReadBytes(pc / "MAZE.86p"));
    }
}

TEST_F(CommandsTest, FilesThatCannotBeSent) {
    Empty(calc);
    // Eleven bytes of data make a file of 79 bytes; cut to 70, it keeps a good beginning but ends
    // before the length it states.
    Bytes cut = VarFile({{0x12, "CUT", Bytes(11, 1)}});
    cut.resize(70); // of its 79
    std::string readme = "# Notes\n";
    WriteBytes(pc / "notes.txt", Bytes(100, 'x'));
    WriteBytes(pc / "cut.86p", cut);
    WriteBytes(pc / "empty.86p", {});
    WriteBytes(pc / "README.86p", Bytes(readme.begin(), readme.end()));
    fs::create_directory(pc / "dir.86g");
    // Each file fails for a different reason, and the messages must come in the order of the
    // words, with no failure stopping the rest.
    ProgramRun run = Tarvik(
        {"send", "missing.86p", "notes.txt", "cut.86p", "empty.86p", "README.86p", "dir.86g"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("tarvik: missing.86p: no such file\n"
              "tarvik: notes.txt: not a variable or group file\n"
              "tarvik: cut.86p: not a TI-86 variable file (shorter than its length says)\n"
              "tarvik: empty.86p: not a TI-86 variable file (empty)\n"
              "tarvik: README.86p: not a TI-86 variable file (no **TI86** signature)\n"
              "tarvik: dir.86g: is a directory\n",
              run.err);
    EXPECT_TRUE(Memory(calc).empty()) << "nothing of them reached the calculator";
}

// What other tools read is sent, and what is not as it stands is said: bytes after its end, other
// bytes after **TI86**, and a group cut short, of which every whole variable goes.
TEST_F(CommandsTest, FilesOtherToolsReadAreSentWithAWord) {
    Empty(calc);
    const Entry one{0x12, "ONE", {1, 0, 'A'}}, two{0x0C, "TWO", {2, 0, 'O', 'K'}},
        big{0x12, "BIG", Bytes(300, 7)};
    Bytes longer = VarFile({one});
    longer.push_back(0x1A);
    Bytes signature = VarFile({two});
    signature[9] = 0x0C;
    // As a cancelled get leaves it: its length announces BIG too, its sum covers what came.
    Bytes cancelled = VarFile({one, two});
    uint16_t announced = uint16_t(cancelled[53] | cancelled[54] << 8) + 8 + 3 + 300;
    cancelled[53] = uint8_t(announced);
    cancelled[54] = uint8_t(announced >> 8);
    Bytes cutOff = VarFile({two, big});
    cutOff.resize(cutOff.size() - 100);
    WriteBytes(pc / "longer.86p", longer);
    WriteBytes(pc / "signature.86s", signature);
    WriteBytes(pc / "cancelled.86g", cancelled);
    WriteBytes(pc / "cutoff.86g", cutOff);
    ProgramRun run = Tarvik({"send", "longer.86p", "signature.86s", "cancelled.86g", "cutoff.86g"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("tarvik: longer.86p: what follows its end is ignored\n"
              "tarvik: cancelled.86g: cut short: its whole variables are sent; the 311 bytes its "
              "length announces after them are left out\n"
              "tarvik: cutoff.86g: cut short: its whole variables are sent; BIG, cut off, and what "
              "follows it are left out\n",
              run.err);
    std::vector<ti86::Variable> memory = Memory(calc);
    std::vector<std::string> names;
    for (const ti86::Variable &v : memory)
        names.push_back(v.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"ONE", "TWO"}), names);
}

// Other writers get the checksum wrong: said, and the file sent all the same.
TEST_F(CommandsTest, AWrongChecksumIsOnlyAWarning) {
    Empty(calc);
    Bytes file = VarFile({{0x12, "SUM", {1, 2, 3}}});
    // The last byte belongs to the checksum, so flipping one of its bits leaves the data as it
    // was.
    file.back() ^= 0x40;
    WriteBytes(pc / "SUM.86p", file);
    ProgramRun run = Tarvik({"send", "SUM.86p"});
    EXPECT_EQ(0, run.status);
    // The warning goes to standard error, but the status stays 0, since the variable did arrive.
    EXPECT_EQ("tarvik: SUM.86p: its checksum does not match its data; sent all the same\n",
              run.err);
    std::vector<ti86::Variable> memory = Memory(calc);
    ASSERT_EQ(1u, memory.size());
    EXPECT_EQ((Bytes{1, 2, 3}), memory[0].data);
}

// The window's pane holds 200; the commands take every variable the calculator holds.
TEST_F(CommandsTest, AThousandVariablesAreAllListedAndGot) {
    Empty(calc);
    {
        pc::VirtualClock clock;
        cables::VirtualTi86 ti86(clock, calc.string());
        for (int i = 0; i < 1000; i++) {
            char name[9];
            snprintf(name, sizeof name, "V%04d", i);
            // The fill byte wraps: variable 999 holds ten bytes of 999 - 3 * 256 = 231, which the
            // last check asks for again.
            ti86.Put({0x00, name, Bytes(10, uint8_t(i))});
        }
    }
    ProgramRun list = Tarvik({"list"});
    EXPECT_EQ(0, list.status) << list.err;
    Lines lines = SplitLines(list.out);
    // A thousand variables and the line for the free memory; index 999 is therefore the last
    // variable.
    ASSERT_EQ(1001u, lines.size());
    EXPECT_EQ("V0999\tNumber\t10", lines[999]);
    ProgramRun get = Tarvik({"get", "--all"});
    EXPECT_EQ(0, get.status) << get.err;
    EXPECT_EQ(1000u, SplitLines(get.out).size());
    // As many files as variables, so no two names fell together on disk.
    EXPECT_EQ(1000u, Files(pc).size());
    EXPECT_EQ(VarFile({{0x00, "V0999", Bytes(10, uint8_t(999))}}), ReadBytes(pc / "V0999.86n"));
}

TEST_F(CommandsTest, ANameTwiceIsGotOnce) {
    // "a" finds A when case is ignored and so counts as the same variable: one transfer and one
    // line for three words.
    ProgramRun run = Tarvik({"get", "A", "A", "a"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("A.86n\n", run.out);
    run = Tarvik({"group", "g", "A", "A"});
    EXPECT_EQ(0, run.status) << run.err;
    uint32_t free = 0;
    std::vector<ti86::Variable> memory = Memory(calc, &free);
    auto a = std::find_if(memory.begin(), memory.end(), [](auto &v) { return v.name == "A"; });
    ASSERT_NE(a, memory.end());
    // The group holds A once as well; twice would make the file longer than this.
    EXPECT_EQ(VarFile({{a->type, a->name, a->data}}), ReadBytes(pc / "g.86g"));
}

TEST_F(CommandsTest, SomethingInTheWayCannotBeWritten) {
    // A folder with the file's name blocks the write for A. RATE is still got.
    fs::create_directory(pc / "A.86n");
    ProgramRun run = Tarvik({"get", "A", "RATE"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("RATE.86n\n", run.out);
    EXPECT_EQ("tarvik: A.86n: cannot write\n", run.err);
    WriteBytes(pc / "plain", {});
    // No folder can be made beneath a plain file, which is told apart from -d naming the file
    // itself, below.
    run = Tarvik({"get", "A", "-d", "plain/sub"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("tarvik: plain/sub: cannot write\n", run.err);
    run = Tarvik({"get", "A", "-d", "plain"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("tarvik: plain: not a directory\n", run.err);
}

TEST_F(CommandsTest, FilesGoWhereTheirPathsSay) {
    fs::create_directory(pc / "sub");
    std::string absolute = (pc / "sub" / "abs").string();
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    };
    for (const Case &k :
         {Case{{"group", "sub/all", "--all"}, "sub/all.86g\n", ""},
          Case{{"group", absolute, "A"}, absolute + ".86g\n", ""},
          Case{{"shot", "sub/s"}, "sub/s.bmp\n", ""},
          Case{{"shot", "sub/s.png"}, "sub/s.png\n", ""},
          Case{{"group", "none/g", "A"},
               "",
               "tarvik: none/g.86g: cannot write (no such folder none)\n"},
          Case{{"shot", "none/s"}, "", "tarvik: none/s.bmp: cannot write (no such folder none)\n"},
          Case{{"shot", "none/s.png"},
               "",
               "tarvik: none/s.png: cannot write (no such folder none)\n"}}) {
        SCOPED_TRACE(k.args[1]);
        ProgramRun run = Tarvik(k.args);
        EXPECT_EQ(k.err.empty() ? 0 : 1, run.status);
        EXPECT_EQ(k.out, run.out);
        EXPECT_EQ(k.err, run.err);
        if (!k.out.empty()) {
            EXPECT_TRUE(fs::exists(pc / k.out.substr(0, k.out.size() - 1)));
        }
    }
    EXPECT_FALSE(fs::exists(pc / "none"));
}

// Each command that writes a file, with a file of that name already there.
TEST_F(CommandsTest, ExistingFilesAreReplacedOnlyWithForce) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    const Bytes old{'o', 'l', 'd'};
    for (const Case &k : {Case{{"get", "A"}, "A.86n"}, Case{{"group", "g", "A"}, "g.86g"},
                          Case{{"shot", "s.png"}, "s.png"}, Case{{"shot", "s"}, "s.bmp"}}) {
        SCOPED_TRACE(k.file);
        WriteBytes(pc / k.file, old);
        // Without --force the command fails, prints no name and leaves the old three bytes alone.
        ProgramRun kept = Tarvik(k.args);
        EXPECT_EQ(1, kept.status);
        EXPECT_EQ("", kept.out);
        EXPECT_EQ("tarvik: " + k.file + ": file exists (--force replaces it)\n", kept.err);
        EXPECT_EQ(old, ReadBytes(pc / k.file));

        std::vector<std::string> forced = k.args;
        forced.push_back("--force");
        ProgramRun replaced = Tarvik(forced);
        EXPECT_EQ(0, replaced.status) << replaced.err;
        EXPECT_EQ(k.file + "\n", replaced.out);
        Bytes now = ReadBytes(pc / k.file);
        EXPECT_GT(now.size(), old.size());
        // The name has to be free again, as the next run goes without --force. Its file is then
        // compared with the forced one, so that nothing of the old content can have stayed in it.
        fs::remove(pc / k.file);
        ASSERT_EQ(0, Tarvik(k.args).status);
        EXPECT_EQ(ReadBytes(pc / k.file), now) << "forced, the file is what a fresh one is";
    }
}

// corrupt=1000 falls in the group's data: the group fails, and the one it would replace stays.
TEST_F(CommandsTest, AFailedGroupKeepsTheOldGroup) {
    // A proper group, not just some bytes, so the old file could not have been passed over as
    // unreadable.
    const Bytes old = VarFile({{0x00, "X1", {1}}, {0x00, "A", {2}}});
    WriteBytes(pc / "g.86g", old);
    ProgramRun run =
        Tarvik({"group", "--force", "g.86g", "--all"}, {{"TARVIK_CALC_FAULTS", "corrupt=1000"}});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(old, ReadBytes(pc / "g.86g"));
    // Lists the whole folder, so a hidden file left over from the failed group would show as well.
    EXPECT_EQ(std::vector<std::string>{"g.86g"}, [&] {
        std::vector<std::string> names;
        for (const auto &[name, bytes] : Files(pc))
            names.push_back(name);
        return names;
    }());
}

// The PC's DOS sees one file of a name in any case: the existing one is asked about, replaced
// and shown, and no second file is written beside it.
TEST_F(CommandsTest, AFileNamedInAnotherCaseIsThatFile) {
    struct Case {
        std::vector<std::string> args;
        std::string existing;
    };
    const Bytes old{'x', '\n'};
    // In each pair the name the command would write differs from the existing one in case alone:
    // MAZE.86p and maze.86p, G.86g and g.86G.
    for (const Case &k : {Case{{"get", "MAZE"}, "maze.86p"}, Case{{"group", "G", "A"}, "g.86G"},
                          Case{{"shot", "S.PNG"}, "s.png"}, Case{{"shot", "S"}, "s.BMP"}}) {
        SCOPED_TRACE(k.existing);
        WriteBytes(pc / k.existing, old);
        ProgramRun kept = Tarvik(k.args);
        EXPECT_EQ(1, kept.status);
        EXPECT_EQ("tarvik: " + k.existing + ": file exists (--force replaces it)\n", kept.err);
        std::vector<std::string> forced = k.args;
        forced.push_back("--force");
        ProgramRun replaced = Tarvik(forced);
        EXPECT_EQ(0, replaced.status) << replaced.err;
        // The command names the file as it is on disk, not as it was typed.
        EXPECT_EQ(k.existing + "\n", replaced.out);
        std::map<std::string, Bytes> files = Files(pc);
        // Linux would keep both spellings side by side, so a count of one shows that the old file
        // was replaced.
        ASSERT_EQ(1u, files.size()) << files.begin()->first;
        // A missing name would make an empty entry here, and the check would fail on its size of
        // 0.
        EXPECT_GT(files[k.existing].size(), old.size());
        fs::remove(pc / k.existing);
    }
}

// A variable's name is no pattern: "*" is not taken for every .86p file there.
TEST_F(CommandsTest, VariablesNamedLikePatternsAreGot) {
    {
        pc::VirtualClock clock;
        cables::VirtualTi86 ti86(clock, calc.string());
        ti86.Put({0x12, "*", {1}});
        ti86.Put({0x12, "?", {2}});
    }
    // The bait: if "*" were expanded, this file would be taken for the variable's own or be
    // overwritten.
    WriteBytes(pc / "other.86p", {'o'});
    ProgramRun run = Tarvik({"get", "*", "?"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("*.86p\n?.86p\n", run.out);
    EXPECT_EQ(VarFile({{0x12, "*", {1}}}), ReadBytes(pc / "*.86p"));
    EXPECT_EQ(VarFile({{0x12, "?", {2}}}), ReadBytes(pc / "?.86p"));
    EXPECT_EQ((Bytes{'o'}), ReadBytes(pc / "other.86p"));
}

// The PC's DOS would read these names as other paths: nothing is written, and that is said.
TEST_F(CommandsTest, NamesThePcReadsAsPathsAreRefused) {
    // The folder exists, so a name read as q/r.86g would find a place to land and the test would
    // see it.
    fs::create_directories(pc / "q");
    // To Linux the backslash is an ordinary character, so this is one file in pc and not a file in
    // q.
    WriteBytes(pc / "q\\a.86n", VarFile({{0x00, "A", {1}}}));
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"group", "q\\r.86g", "A"},
                                               {"shot", "q\\s.png"},
                                               {"shot", "c:s.bmp"},
                                               {"send", "q\\a.86n"}}) { // read as q/a.86n
        SCOPED_TRACE(args[1]);
        ProgramRun run = Tarvik(args);
        EXPECT_EQ(1, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_EQ("tarvik: " + args[1] + ": the PC reads \\ and a drive (X:) in a name as a path\n",
                  run.err);
    }
    EXPECT_TRUE(fs::is_empty(pc / "q"));
    // The count shows that nothing was written beside them under a changed name either.
    EXPECT_EQ(2, std::distance(fs::directory_iterator(pc), {})) << "q and q\\a.86n alone";
}

// Someone plants a link where the hidden file that stands in for the new one goes: what it
// points to stays as it was.
TEST_F(CommandsTest, ALinkPlantedForTheHiddenFileIsNotFollowed) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    const Bytes precious{'k', 'e', 'e', 'p'};
    WriteBytes(dir.Path() / "victim", precious);
    for (const Case &k : {Case{{"get", "MAZE"}, "MAZE.86p"}, Case{{"group", "gg", "A"}, "gg.86g"},
                          Case{{"shot", "s.png"}, "s.png"}, Case{{"shot", "s"}, "s.bmp"}}) {
        SCOPED_TRACE(k.file);
        // The hidden file is the final name with a dot before it and .part after it. A link's
        // target is read from the folder it lies in, so this one points out of pc to victim.
        fs::create_symlink("../victim", pc / ("." + k.file + ".part"));
        ProgramRun run = Tarvik(k.args);
        EXPECT_EQ(0, run.status) << run.err;
        EXPECT_EQ(precious, ReadBytes(dir.Path() / "victim"));
        EXPECT_FALSE(fs::is_symlink(pc / k.file));
        // symlink_status looks at the link itself. A plain exists would follow it and take a
        // dangling link for no file.
        EXPECT_FALSE(fs::exists(fs::symlink_status(pc / ("." + k.file + ".part"))));
    }
}

// Ended by a signal halfway through (the calculator has gone silent): no hidden file stays.
TEST_F(CommandsTest, ASignalLeavesNoHiddenFile) {
    struct Case {
        std::vector<std::string> args;
        std::string part;
    };
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        for (const Case &k : {Case{{"get", "MAZE"}, ".MAZE.86p.part"},
                              Case{{"group", "gg", "--all"}, ".gg.86g.part"}}) {
            SCOPED_TRACE(k.part + " " + strsignal(signal));
            // Handed to the runner, which sends it once the condition below holds.
            options.signal = signal;
            // The hidden file's appearance shows that writing has begun, so the signal comes
            // neither too early nor after the end.
            options.signalWhen = [&] { return fs::exists(pc / k.part); };
            // The silence from byte 900 on holds the command in the middle of its transfer, so it
            // cannot finish before the signal.
            ProgramRun run = Tarvik(k.args, {{"TARVIK_CALC_FAULTS", "silent-after=900"}});
            EXPECT_EQ(signal, run.signal) << run.err;
            // The map counts hidden files too. The text after << is worked out only when the check
            // fails, so an empty map's first entry is never read.
            EXPECT_EQ(0u, Files(pc).size()) << Files(pc).begin()->first;
        }
}

// Killed half-way with its output going to a file, as into a pipe: every file in place by
// then has its line, and every line printed is a file in place.
TEST_F(CommandsTest, AKilledGetHasPrintedEveryFileItGot) {
    auto whole = [&] { // the files in place, in name order
        Lines names;
        for (const auto &[name, bytes] : Files(pc))
            if (!name.starts_with(".")) names.push_back(name);
        return names;
    };
    for (size_t landed : {1u, 4u, 9u}) {
        SCOPED_TRACE(landed);
        for (const auto &entry : fs::directory_iterator(pc))
            fs::remove_all(entry.path());
        options.signal = SIGTERM;
        options.signalWhen = [&] { return whole().size() >= landed; };
        // Silent part-way through WAVE, the 11th, so the get cannot end before the signal.
        ProgramRun run = Tarvik({"get", "--all", "--trace", (dir.Path() / "k.trace").string()},
                                {{"TARVIK_CALC_FAULTS", "bit-us=30,silent-after=1500"}});
        EXPECT_EQ(SIGTERM, run.signal) << run.err;
        Lines printed = SplitLines(run.out);
        std::sort(printed.begin(), printed.end());
        EXPECT_GE(whole().size(), landed);
        EXPECT_EQ(whole(), printed);
        // The trace, too, has all that crossed: the listing's request and one for each file.
        testsupport::Trace trace = testsupport::ReadTrace(dir.Path() / "k.trace");
        Lines packets = trace.Packets();
        EXPECT_GE(size_t(std::count(packets.begin(), packets.end(), ">REQ")), whole().size() + 1);
    }
}

// The check as a shell runs it: its steps on standard output, and its status.
TEST_F(CommandsTest, CheckSaysWhetherACalculatorAnswered) {
    for (const char *faults : {"", "absent"}) {
        SCOPED_TRACE(faults);
        ProgramRun run = Tarvik({"check"}, {{"TARVIK_CALC_FAULTS", faults}});
        EXPECT_EQ(*faults ? 1 : 0, run.status) << run.err;
        EXPECT_EQ("", run.err);
        Lines lines = SplitLines(run.out);
        ASSERT_EQ(*faults ? 8u : 9u, lines.size()) << run.out;
        EXPECT_EQ("LPT1: virtual TI-86", lines[3]);
        EXPECT_EQ(*faults ? "calculator: no answer in 4." : "calculator's screen: 1024 bytes",
                  lines.back().substr(0, *faults ? 27 : 31));
    }
}

// The calculator took the key, but its answer that it did is lost: 4 bytes of CMD, the first
// ACK's 4, and silence.
TEST_F(CommandsTest, AKeyWhoseLastAnswerIsLost) {
    ProgramRun run = Tarvik({"keys", "QUIT"}, {{"TARVIK_CALC_FAULTS", "silent-after=8"}});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("tarvik: QUIT: its last answer did not come: the calculator may have done it\n",
              run.err);
}

// Every section went, but the last got no answer: the calculator may have restored it, or (its
// memory full or read-only) not kept it, which looks the same from the PC. Its bytes: VAR 15, ACK
// 4, CTS 4, ACK 4, then the sections' 26, 306 and 46, an ACK of 4 after each of the first two.
TEST_F(CommandsTest, ARestoreWhoseLastAnswerIsLost) {
    WriteBytes(pc / "b.86b",
               testsupport::BackupFile({Bytes(20, 1), Bytes(300, 2), {}, Bytes(40, 4)}));
    ProgramRun run = Tarvik({"restore", "b.86b"}, {{"TARVIK_CALC_FAULTS", "silent-after=413"}});
    EXPECT_EQ(1, run.status);
    EXPECT_TRUE(run.err.ends_with("tarvik: b.86b: its last answer did not come: the calculator may "
                                  "have done it, or may not have kept it\n"))
        << run.err;
}

// --trace FILE alone is the window, writing its trace from the start.
TEST_F(CommandsTest, TheWindowTakesATrace) {
    fs::path trace = pc / "window.trace";
    options.signal = SIGTERM;
    options.signalWhen = [&] {
        std::ifstream in(trace);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find("! open port=LPT1") != std::string::npos;
    };
    ProgramRun run = RunRaw({"--trace", "window.trace"},
                            {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_NE(-1, run.status) << "the trace never came";
    EXPECT_EQ("", run.out);
}

// A link of which nothing is understood lists no calculator at all, not the built-in one.
TEST_F(CommandsTest, ALinkNotUnderstoodIsAFailure) {
    ProgramRun run = RunRaw({"list"}, {{"TARVIK_LINK", "gray:/dev/pts/4"}});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(run.err.rfind("tarvik: TARVIK_LINK: not understood: gray:/dev/pts/4; for LPT1 write "
                            "lpt1=gray:/dev/pts/4\n",
                            0),
              0u)
        << run.err;
}

TEST_F(CommandsTest, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    };
    for (const Case &k : std::vector<Case>{
             {{"bogus"}, "no command 'bogus'"},
             {{"--force"}, "no command"},
             {{"list", "A"}, "list takes no names"},
             {{"get"}, "get needs names or --all"},
             {{"get", "A", "--all"}, "get takes names or --all, not both"},
             {{"get", "--all", "-d"}, "-d needs a value"},
             {{"group"}, "group needs a FILE"},
             {{"group", "g"}, "group needs names or --all"},
             {{"group", "g", "A", "--all"}, "group takes names or --all, not both"},
             {{"send"}, "send needs at least one FILE"},
             {{"shot"}, "shot takes one FILE"},
             {{"shot", "a.png", "b.png"}, "shot takes one FILE"},
             {{"list", "--lpt", "4"}, "--lpt takes 1, 2 or 3"},
             {{"list", "--lpt"}, "--lpt needs a value"},
             {{"list", "--nope"}, "no option --nope"},
             {{"send", "-d", "x", "a.86p"}, "-d is for get, receive and split"},
             {{"list", "--all"}, "--all is for get and group"},
             {{"list", "--all=1"}, "--all takes no value"},
             {{"list", "--lpt=9"}, "--lpt takes 1, 2 or 3"},
             {{"list", "--nope=3"}, "no option --nope"},
             {{"list", "-x"}, "no option -x"},
             {{"get", "A", "-d"}, "-d needs a value"},
             {{"get", ""}, "get: '' is no name"},
             {{"get", "A", ""}, "get: '' is no name"},
             {{"group", "", "A"}, "group: '' is no file name"},
             {{"group", "g", ""}, "group: '' is no name"},
             {{"run", "1ABC"},
              "run: '1ABC' is no program name (a letter, then up to 7 letters and digits)"},
         }) {
        SCOPED_TRACE(k.problem);
        ProgramRun run = RunRaw(k.args);
        EXPECT_EQ(2, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_EQ("tarvik: " + k.problem + "\nTry 'tarvik --help'.\n", run.err);
    }
}

// Options as other commands take them: a value after = or joined, anywhere among the words,
// and -- before words that begin with -.
TEST_F(CommandsTest, OptionsTakeTheUsualForms) {
    // The port's number follows an = and the folder is joined to its letter; both stand among the
    // names.
    ProgramRun joined = RunRaw({"get", "--lpt=1", "A", "-dsub"});
    EXPECT_EQ(0, joined.status) << joined.err;
    EXPECT_EQ("sub/A.86n\n", joined.out);
    EXPECT_TRUE(fs::exists(pc / "sub" / "A.86n"));

    Empty(calc);
    // The file's name begins with a dash and the variable in it is Z, so finding Z shows that the
    // word was taken for a file.
    WriteBytes(pc / "-A.86n", VarFile({{0x00, "Z", Bytes(10, 4)}}));
    ProgramRun dashed = RunRaw({"send", "--lpt", "1", "--", "-A.86n"});
    EXPECT_EQ(0, dashed.status) << dashed.err;
    std::vector<ti86::Variable> memory = Memory(calc);
    ASSERT_EQ(1u, memory.size());
    EXPECT_EQ("Z", memory[0].name);
    // No such file exists, so the command fails with 1. Read as an option, the word would print
    // the help and give 0.
    ProgramRun after = RunRaw({"send", "--", "--help"});
    EXPECT_EQ(1, after.status) << "--help after -- is a file's name";
    EXPECT_EQ("", after.out);
}

TEST_F(CommandsTest, HelpAndVersionGoToStandardOutput) {
    ProgramRun help = RunRaw({"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_EQ("usage: tarvik", help.out.substr(0, 13));
    EXPECT_EQ("", help.err);
    for (const char *command : {"list", "get", "group", "send", "shot"})
        EXPECT_NE(std::string::npos, help.out.find(std::string("  tarvik ") + command + ' '))
            << command;
    // The command and an option are both wrong here, yet the same help comes.
    EXPECT_EQ(help.out, RunRaw({"bogus", "--nope", "--help"}).out) << "help before any check";
    ProgramRun version = RunRaw({"list", "--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ("tarvik ", version.out.substr(0, 7));
}

TEST_F(CommandsTest, NoCableOnThePort) {
    // TARVIK_LINK=virtual puts the calculator on the first free port, LPT1, and leaves LPT2 empty.
    ProgramRun run = RunRaw({"list", "--lpt", "2"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("tarvik: LPT2: no cable\n", run.err);
}

// A calculator holding A, B and C (10 bytes each) that goes wrong once: what is on disk and what
// the command says agree, file by file, and a failure costs only its own variable. The places
// count from the command's start: A's conversation moves 65 bytes, the PC's last acknowledgement
// 4 of them; where the calculator is listed first (get --all, group) the listing moves 102 bytes
// before it, of which the calculator sends 71.
struct FaultCase {
    const char *name;
    std::vector<std::string> args;
    // The fault's place counts bytes as told above. The listing's 102 and A's 58 end at byte 160,
    // so A's last acknowledgement is bytes 157 to 160: silence from 157 comes after the data,
    // silence from 150 before they are done.
    const char *faults;
    std::string out, err;
    // What pc must hold after the run, sorted by name.
    std::vector<std::string> files;
};

struct OneFault : CommandsTest, ::testing::WithParamInterface<FaultCase> {};

TEST_P(OneFault, DiskAndWordsAgree) {
    const FaultCase &k = GetParam();
    Empty(calc);
    {
        pc::VirtualClock clock;
        cables::VirtualTi86 ti86(clock, calc.string());
        // Each variable is filled with its own letter's code, so no two hold the same data.
        for (const char *name : {"A", "B", "C"})
            ti86.Put({0x00, name, Bytes(10, uint8_t(name[0]))});
    }
    ProgramRun run = Tarvik(k.args, {{"TARVIK_CALC_FAULTS", k.faults}});
    // An expected message means an expected status of 1, so a case does not state it apart.
    EXPECT_EQ(k.err.empty() ? 0 : 1, run.status);
    EXPECT_EQ(k.out, run.out);
    EXPECT_EQ(k.err, run.err);
    std::vector<std::string> files;
    // Reads the folder in no set order, hence the sort below. Hidden files are included, so one
    // left behind fails the case.
    for (const auto &entry : fs::directory_iterator(pc))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(k.files, files);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OneFault,
    ::testing::Values(
        // A's length word damaged: the PC waits for bytes that never come, and B and C are
        // still asked for.
        FaultCase{"GetAllPastATimeOut",
                  {"get", "--all"},
                  "corrupt=77",
                  "B.86n\nC.86n\n",
                  "tarvik: A: no answer after 4.0 s\n",
                  {"B.86n", "C.86n"}},
        // Silent from the PC's last acknowledgement of A on: A came whole.
        FaultCase{
            "GetWholeBeforeTheLastAck", {"get", "A"}, "silent-after=62", "A.86n\n", "", {"A.86n"}},
        FaultCase{"GetCutShort",
                  {"get", "A"},
                  "silent-after=55",
                  "",
                  "tarvik: A: no answer after 4.0 s\n",
                  {}},
        // A byte of B's data damaged: no group file at all.
        FaultCase{"GroupDamaged",
                  {"group", "g", "--all"},
                  "corrupt=144",
                  "",
                  "tarvik: g.86g: B: damaged (bad checksum)\n",
                  {}}),
    [](const auto &info) { return std::string(info.param.name); });

// TARVIK_LINK=none is no cable anywhere; a cable that cannot be used is said once, with its cause
// and its fix.
TEST_F(CommandsTest, APortWithNoUsableCableIsOneLine) {
    ProgramRun none = RunRaw({"list"}, {{"TARVIK_LINK", "none"}});
    EXPECT_EQ(1, none.status);
    EXPECT_EQ("tarvik: LPT1: no cable\n", none.err);
    // The port is assigned, so the virtual calculator does not step in when its cable fails, and
    // the command has nothing to talk to.
    ProgramRun gray =
        RunRaw({"list", "--lpt", "2"}, {{"TARVIK_LINK", "lpt2=gray:/nonexistent/tty"}});
    EXPECT_EQ(1, gray.status);
    EXPECT_EQ("", gray.out);
    // The wiring has already told why the port has no cable, so the command must not add a "no
    // cable" line of its own.
    EXPECT_EQ(1, std::count(gray.err.begin(), gray.err.end(), '\n')) << gray.err;
    // The cause that follows is the system's to word, so only the beginning and the presence of a
    // fix are checked.
    EXPECT_TRUE(gray.err.starts_with("tarvik: LPT2 (GrayLink /nonexistent/tty) cannot be used: "))
        << gray.err;
    EXPECT_NE(gray.err.find(" To fix it, "), std::string::npos) << gray.err;
}

// A relative TARVIK_CALC_DIR is taken where tarvik was started, not in the folder -d names.
TEST_F(CommandsTest, ARelativeCalculatorFolderIsWhereTheCommandStarted) {
    // The status is left unchecked: only the place where the calculator's folder appears matters.
    Tarvik({"get", "A", "-d", "sub"}, {{"TARVIK_CALC_DIR", "relcalc"}});
    EXPECT_TRUE(fs::is_directory(pc / "relcalc"));
    EXPECT_FALSE(fs::exists(pc / "sub" / "relcalc"));
}

// The calculator never answers: each command gives up on the link on its own, within the
// program's time-out of 73 ticks (4 s) for a byte and the calculator's 2 s of giving up, and says
// so.
struct AbsentCase {
    std::vector<std::string> args;
    // The one line expected on standard error, without its line end.
    std::string line;
};

struct AbsentCalculator : CommandsTest, ::testing::WithParamInterface<AbsentCase> {};

TEST_P(AbsentCalculator, TimesOut) {
    // Gives send a file to send. It is also in the way of get, but the listing is fetched first
    // and its time-out is what is told.
    WriteBytes(pc / "A.86n", VarFile({{0x00, "A", Bytes(10, 1)}}));
    // Well above the time-outs, so only a command that really hangs is killed.
    options.limitSeconds = 20;
    ProgramRun run = Tarvik(GetParam().args, {{"TARVIK_CALC_FAULTS", "absent"}});
    EXPECT_EQ(1, run.status) << "-1: still running when killed";
    EXPECT_EQ("", run.out);
    EXPECT_EQ(GetParam().line + "\n", run.err);
}

INSTANTIATE_TEST_SUITE_P(
    EachCommand, AbsentCalculator,
    ::testing::Values(AbsentCase{{"list"}, "tarvik: calculator listing: no answer after 4.0 s"},
                      AbsentCase{{"get", "A"}, "tarvik: A: no answer after 4.0 s"},
                      AbsentCase{{"group", "g", "--all"},
                                 "tarvik: calculator listing: no answer after 4.0 s"},
                      AbsentCase{{"send", "A.86n"}, "tarvik: A.86n: no answer after 4.0 s"},
                      AbsentCase{{"shot", "s.png"}, "tarvik: shot: no answer after 4.0 s"}),
    [](const auto &info) { return info.param.args[0]; });

} // namespace
