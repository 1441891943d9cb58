// view, pack, split and join end to end: the built tarvik run on files as a shell runs it, with
// no calculator behind it (the send at the end has the virtual TI-86).
#include "cables/virtual_ti86.h"
#include "pc/clock.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "ti86/backup.h"

#include <gtest/gtest.h>
#include <png.h>

#include <map>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::Entry;
using testsupport::ProgramRun;
using testsupport::ReadBytes;
using testsupport::VarFile;
using testsupport::WriteBytes;

// The first two bytes are a length, low byte first: 7, for the seven bytes after it. With them the
// data is 9 bytes, the size view prints for HELLO.
const Bytes Hello = {7, 0, 0xEC, 0x6F, 0xE9, 0x2D, 'H', 'I', 0};            // :ClLCD :Disp "HI"
// Two bytes of count, then ten bytes for each number: 2 + 2 * 10 = 22, the size view prints.
const Bytes Scores = {2,    0,    0x00, 0x01, 0xFC, 0x87, 0, 0, 0, 0, 0, 0, // 87
                      0x80, 0x00, 0xFC, 0x25, 0,    0,    0, 0, 0, 0};      // -2.5
const Bytes Greet = {2, 0, 'H', 'i'};

// Each test gets a temporary folder of its own, so no file of one test is there for the next. The
// program runs in its pc folder; the virtual calculator's files and the settings lie beside that,
// out of the way of the files compared.
struct FilesTest : ::testing::Test {
    testsupport::TempDir dir;
    // Built from dir, so it has to stay declared after it.
    fs::path pc = dir.Path() / "pc";

    FilesTest() { fs::create_directories(pc); }

    // No link at all: these commands need none.
    ProgramRun Tarvik(const std::vector<std::string> &args) {
        // pc is the folder the program starts in, so a bare file name in args means the same file
        // as in Put and Got. The settings folder is inside the temporary one, which keeps the
        // user's own settings out of the results.
        return testsupport::RunProgram(TARVIK_EXE, args, pc,
                                       {{"TARVIK_LINK", "lpt1=parport9"},
                                        {"TARVIK_CALC_DIR", (dir.Path() / "calc").string()},
                                        {"XDG_CONFIG_HOME", (dir.Path() / "config").string()}});
    }

    void Put(const std::string &name, const Bytes &bytes) { WriteBytes(pc / name, bytes); }
    void PutText(const std::string &name, const std::string &text) {
        // The bytes go in as given, with no line end or closing zero added; long.txt below really
        // ends without a newline.
        Put(name, Bytes(text.begin(), text.end()));
    }
    Bytes Got(const std::string &name) { return ReadBytes(pc / name); }
};

TEST_F(FilesTest, ViewShowsEachVariableAndPackMakesTheSameFileOfItsText) {
    // The text is a heading of name, type and data size, parted by tabs, and then the contents.
    // The extension goes with the type byte: 0x12 is .86p, 0x04 is .86l and 0x0C is .86s.
    struct Case {
        const char *file;
        Entry entry;
        const char *text;
    } cases[] = {
        {"HELLO.86p", {0x12, "HELLO", Hello}, "HELLO\tprogram\t9\n:ClLCD\n:Disp \"HI\"\n"},
        {"SCORES.86l", {0x04, "SCORES", Scores}, "SCORES\tlist\t22\n{87,-2.5}\n"},
        {"GREET.86s", {0x0C, "GREET", Greet}, "GREET\tstring\t4\n\"Hi\"\n"},
    };
    for (const Case &c : cases) {
        Bytes file = VarFile({c.entry});
        Put(c.file, file);
        ProgramRun view = Tarvik({"view", c.file});
        EXPECT_EQ(view.status, 0) << view.err;
        EXPECT_EQ(view.out, c.text);
        // What view printed goes to pack unchanged, heading and all.
        PutText("text", view.out);
        // With the first file left in place, the comparison at the end could pass without pack
        // having written anything.
        fs::remove(pc / c.file);
        // No -o here: the heading alone gives the file name, so "HELLO, program" becomes
        // HELLO.86p.
        ProgramRun pack = Tarvik({"pack", "text"});
        EXPECT_EQ(pack.status, 0) << pack.err;
        EXPECT_EQ(pack.out, std::string(c.file) + "\n");
        EXPECT_EQ(Got(c.file), file) << c.file;
    }
}

TEST_F(FilesTest, PackTakesTypedTextWithTheNameAndTypeFromItsFile) {
    // This text has no heading, so the name HELLO and the type program can come only from the -o
    // name.
    PutText("prog.txt", ":ClLCD\n:Disp \"HI\"\n");
    ProgramRun run = Tarvik({"pack", "prog.txt", "-o", "HELLO.86p"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Got("HELLO.86p"), VarFile({{0x12, "HELLO", Hello}}));

    PutText("m.csv", "1,2\n3,4\n");
    run = Tarvik({"pack", "--csv", "m.csv", "-o", "M.86m"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Four numbers of ten bytes and two bytes of dimensions make the 42.
    EXPECT_EQ(Tarvik({"view", "M.86m"}).out, "M\tmatrix\t42\n[[1,2]\n [3,4]]\n");
    EXPECT_EQ(Tarvik({"view", "--csv", "M.86m"}).out, "1,2\n3,4\n");

    // 19 digits. The first 14 are 3.1415926535897 and the next is a 9, so the last one kept is
    // rounded up to 8.
    PutText("long.txt", "3.141592653589793238");
    run = Tarvik({"pack", "long.txt", "-o", "PI.86n"});
    // Rounding is a warning: it goes to stderr, but the file is written and the status stays 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "tarvik: long.txt: a value of more than 14 digits is rounded\n");
    EXPECT_EQ(Tarvik({"view", "PI.86n"}).out, "PI\treal\t10\n3.1415926535898\n");
}

TEST_F(FilesTest, SplitAndJoinTakeAGroupApartAndPutItBackTogether) {
    Bytes group = VarFile({{0x12, "HELLO", Hello}, {0x04, "SCORES", Scores}});
    Put("G.86g", group);
    // Nothing has made the parts folder yet; split has to create it.
    ProgramRun split = Tarvik({"split", "G.86g", "-d", "parts"});
    EXPECT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.out, "parts/HELLO.86p\nparts/SCORES.86l\n");
    EXPECT_EQ(Got("parts/HELLO.86p"), VarFile({{0x12, "HELLO", Hello}}));
    EXPECT_EQ(Got("parts/SCORES.86l"), VarFile({{0x04, "SCORES", Scores}}));

    // As get names them: the later of two names that differ only in case gets ~1.
    Put("CASED.86g", VarFile({{0x12, "AB", Hello}, {0x12, "Ab", Hello}}));
    split = Tarvik({"split", "CASED.86g", "-d", "cased"});
    EXPECT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.out, "cased/AB.86p\ncased/Ab~1.86p\n");
    // The ~1 is in the file name only. The variable inside is still called Ab.
    EXPECT_EQ(Got("cased/Ab~1.86p"), VarFile({{0x12, "Ab", Hello}}));

    // The output name comes first and gets .86g added. The parts are given in the order they had
    // in G.86g, which the byte comparison with group depends on.
    ProgramRun join = Tarvik({"join", "BACK", "parts/HELLO.86p", "parts/SCORES.86l"});
    EXPECT_EQ(join.status, 0) << join.err;
    EXPECT_EQ(join.out, "BACK.86g\n");
    EXPECT_EQ(Got("BACK.86g"), group);

    ProgramRun view = Tarvik({"view", "G.86g"});
    EXPECT_EQ(view.out, "HELLO\tprogram\t9\n:ClLCD\n:Disp \"HI\"\n\nSCORES\tlist\t22\n{87,-2.5}\n");
    // The text of a group packs back into the same group.
    PutText("group.txt", view.out);
    // A text of one variable names its file by its heading; one of two variables has no name for
    // the whole, so pack asks for it.
    EXPECT_EQ(Tarvik({"pack", "group.txt"}).err,
              "tarvik: group.txt: its variables make a group: name it with -o FILE.86g\n");
    ProgramRun pack = Tarvik({"pack", "group.txt", "-o", "AGAIN"});
    EXPECT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(pack.out, "AGAIN.86g\n");
    EXPECT_EQ(Got("AGAIN.86g"), group);
}

TEST_F(FilesTest, ABackupShowsItsSectionsAndItsVariablesWhereItIsTheVirtualCalculators) {
    std::optional<ti86::Backup> own = ti86::BackupOf({{0x0C, "GREET", Greet}});
    ASSERT_TRUE(own);
    // The same sections, copied into the type BackupFile takes.
    testsupport::Sections sections(own->sections.begin(), own->sections.end());
    Put("own.86b", testsupport::BackupFile(sections));
    ProgramRun run = Tarvik({"view", "own.86b"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "section 1\tsystem data\t11\nsection 2\tuser memory\t6\n"
                       "section 3\tuser memory beyond 64 KB\t0\nsection 4\tvariable table\t11\n\n"
                       "GREET\tstring\t4\n\"Hi\"\n");

    // Sections of 2, 3, 0 and 1 bytes that the virtual calculator did not make. Their sizes are
    // still shown and the status is still 0, with a note in place of the variables.
    Put("other.86b", testsupport::BackupFile({{1, 2}, {3, 4, 5}, {}, {6}}));
    run = Tarvik({"view", "other.86b"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "section 1\tsystem data\t2\nsection 2\tuser memory\t3\n"
                       "section 3\tuser memory beyond 64 KB\t0\nsection 4\tvariable table\t1\n"
                       "(its variables are in the calculator's own layout, which is not read)\n");
}

// The length 0x03F0 is 1008, which is 128 x 63 pixels at eight to a byte; with its own two bytes
// the data is 1010.
Bytes Picture() {
    Bytes data = {0xF0, 0x03};
    for (int i = 0; i < 1008; i++)
        data.push_back(uint8_t(i * 37 + i / 16));
    return data;
}

// Makes a valid PNG of a chosen size, all white, so that pack has only the size to object to.
bool WriteGrayPng(const fs::path &file, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_GRAY;
    Bytes gray(size_t(width * height), 255);
    // A row stride of 0 tells libpng that the rows follow each other without gaps, as they do in
    // gray.
    bool written = png_image_write_to_file(&image, file.c_str(), 0, gray.data(), 0, nullptr);
    png_image_free(&image);
    return written;
}

TEST_F(FilesTest, APictureGoesToAPngAndBackAsItWas) {
    Bytes file = VarFile({{0x11, "WAVE", Picture()}});
    Put("WAVE.86i", file);
    ProgramRun view = Tarvik({"view", "WAVE.86i", "--png", "wave.png"});
    EXPECT_EQ(view.status, 0) << view.err;
    // Only the heading is compared; the PNG is checked by packing it again.
    EXPECT_EQ(view.out.substr(0, view.out.find('\n')), "WAVE\tpicture\t1010");
    fs::remove(pc / "WAVE.86i");
    ProgramRun pack = Tarvik({"pack", "wave.png", "-o", "WAVE.86i"});
    EXPECT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(Got("WAVE.86i"), file);

    ASSERT_TRUE(WriteGrayPng(pc / "small.png", 100, 50));
    pack = Tarvik({"pack", "small.png", "-o", "S.86i"});
    EXPECT_EQ(pack.status, 1);
    EXPECT_EQ(pack.err, "tarvik: small.png: is 100x50 pixels; a picture is 128x63\n");
    // A refused picture leaves no output file behind.
    EXPECT_FALSE(fs::exists(pc / "S.86i"));
}

TEST_F(FilesTest, WhatIsNotAFileOfItsKindFailsAndSaysWhy) {
    PutText("notes.86p", "no variable here");
    PutText("bad.txt", "P\tprogram\t0\n:Disp\n:Disp #\n");
    PutText("good.txt", "P\tprogram\t0\n:Disp\n");
    Put("HELLO.86p", VarFile({{0x12, "HELLO", Hello}}));
    // Status 1 is for a file that cannot be used or written, 2 for a wrong command line, which
    // also gets the hint about --help. The files A, a and b do not exist, yet the complaint is
    // about the arguments: those are checked first.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *err;
    } cases[] = {
        {{"view", "notes.86p"},
         1,
         "tarvik: notes.86p: not a TI-86 variable file (no **TI86** signature)\n"},
        {{"view", "missing.86p"}, 1, "tarvik: missing.86p: no such file\n"},
        {{"pack", "bad.txt"}, 1, "tarvik: bad.txt: line 3: cannot read '#'\n"},
        {{"pack", "good.txt", "-o", "P.86l"},
         1,
         "tarvik: P.86l: a program goes into a .86p file\n"},
        {{"join", "J.86g", "HELLO.86p", "notes.86p"},
         1,
         "tarvik: notes.86p: not a TI-86 variable file (no **TI86** signature)\n"
         "tarvik: J.86g: not written\n"},
        {{"split", "HELLO.86p"}, 1, "tarvik: HELLO.86p: file exists (--force replaces it)\n"},
        {{"pack", "good.txt", "-o", "c:P.86p"},
         1,
         "tarvik: c:P.86p: the PC reads \\ and a drive (X:) in a name as a path\n"},
        {{"view", "HELLO.86p", "--csv"},
         1,
         "tarvik: HELLO.86p: --csv shows a file of one list, vector or matrix\n"},
        {{"view"}, 2, "tarvik: view needs at least one FILE\nTry 'tarvik --help'.\n"},
        {{"view", "A", "--csv", "--png", "a.png"},
         2,
         "tarvik: view takes --csv or --png, not both\nTry 'tarvik --help'.\n"},
        {{"join", "J.86g"},
         2,
         "tarvik: join needs OUT and at least one FILE\nTry 'tarvik --help'.\n"},
        {{"pack", "a", "--png", "b"}, 2, "tarvik: --png is for view only\nTry 'tarvik --help'.\n"},
    };
    for (const Case &c : cases) {
        ProgramRun run = Tarvik(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << run.err;
        EXPECT_EQ(run.err, c.err) << c.args[0];
    }
    // HELLO.86p was good and notes.86p was not: one bad part means no group at all.
    EXPECT_FALSE(fs::exists(pc / "J.86g"));
    // The same split that failed in the table, where its output would have replaced its own input,
    // goes through with --force.
    EXPECT_EQ(Tarvik({"split", "HELLO.86p", "--force"}).status, 0);
}

// What pack makes is a variable file like any other: send takes it, and so does the calculator.
TEST_F(FilesTest, APackedFileIsSentToTheCalculator) {
    PutText("prog.txt", ":ClLCD\n:Disp \"HI\"\n");
    ASSERT_EQ(Tarvik({"pack", "prog.txt", "-o", "HI.86p"}).status, 0);
    fs::path calc = dir.Path() / "calc";
    // Run directly because Tarvik() sets a link without a calculator; this needs the virtual one.
    ProgramRun send =
        testsupport::RunProgram(TARVIK_EXE, {"send", "HI.86p", "--lpt", "1"}, pc,
                                {{"TARVIK_LINK", "virtual"},
                                 {"TARVIK_CALC_DIR", calc.string()},
                                 {"TARVIK_CALC_FAULTS", ""},
                                 {"XDG_CONFIG_HOME", (dir.Path() / "config").string()}});
    EXPECT_EQ(send.status, 0) << send.err;
    pc::VirtualClock clock;
    // The program has ended, and what it sent is found through the calc folder: this second
    // calculator opens the same one.
    cables::VirtualTi86 ti86(clock, calc.string());
    const ti86::Variable *sent = nullptr;
    for (const ti86::Variable &v : ti86.Variables())
        if (v.name == "HI") sent = &v;
    // Stops the test here if HI did not arrive, before the pointer is used.
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->data, Hello);
    EXPECT_EQ(sent->type, 0x12);
}

} // namespace
