// The virtual TI-86's memory: its folder of variable files, the samples it starts with, and the
// free memory it reports; the folder as the program, the commands and tarvik-ti86 find it when
// the disk is full, when it is shared, and when it holds what no calculator could.
#include "cables/byte_cable.h"
#include "cables/graylink.h"
#include "cables/virtual_ti86.h"
#include "formats/contents.h"
#include "state/state.h"
#include "tests/support/disk_full.h"
#include "tests/support/far_ti86.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ti86_session.h"
#include "ti86/memory.h"
#include "ti86/samples.h"
#include "ti86/varfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ti86::Memory;
using ti86::Variable;
using Bytes = std::vector<uint8_t>;

namespace {

// A file that is missing or cannot be opened reads as no bytes, not as an exception, so a later
// comparison with expected bytes reports it.
Bytes ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Type, name and contents must all agree; a match on the name alone would miss a variable kept
// under the wrong type.
bool Same(const Variable &a, const Variable &b) {
    return a.type == b.type && a.name == b.name && a.data == b.data;
}

void WriteFile(const fs::path &path, const Bytes &bytes) {
    // The stream is a temporary, so it is flushed and closed when this statement ends and the file
    // is complete on return. An existing file is cut to nothing first.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// The names of the folder's files, hidden ones too.
std::set<std::string> Names(const fs::path &folder) {
    // Held as a set because a directory is listed in no fixed order; snapshots taken before and
    // after a step can then be compared with ==.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The eleven signature bytes, then zeros up to offset 53, where the two-byte section length
// begins. The section and a two-byte checksum follow it.
Bytes FileStart() {
    Bytes start{'*', '*', 'T', 'I', '8', '6', '*', '*', 0x1A, 0x0A, 0x00};
    start.resize(53);
    return start;
}

TEST(CalcVarFile, WritesOneVariableWithItsNamePadded) {
    Bytes bytes = ti86::EncodeFile({0x12, "ABC", {0x01, 0x00, 0x41}});
    // The section is 19 bytes: 2 for the entry's head length, 12 for the head (data length 2, type
    // 1, name length 1, padded name 8), 2 for the data length again and 3 of data.
    ASSERT_EQ(bytes.size(), 53u + 2 + 19 + 2);
    // Only the signature is compared; what the encoder puts between offsets 11 and 53 is left
    // open.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 11, FileStart().begin()));
    Bytes rest(bytes.begin() + 53, bytes.end());
    // Words are low byte first. The section length is 0x0013 and the head length 0x000C. The name
    // length stays 3 although the name is padded with five spaces to 8. The checksum is the plain
    // sum of the 19 section bytes: 463, or 0x01CF, written CF 01.
    EXPECT_EQ(rest, (Bytes{0x13, 0x00, 0x0C, 0x00, 0x03, 0x00, 0x12, 0x03, 'A',  'B',  'C', ' ',
                           ' ',  ' ',  ' ',  ' ',  0x03, 0x00, 0x01, 0x00, 0x41, 0xCF, 0x01}));
}

TEST(CalcVarFile, ReadsPaddedAndUnpaddedEntries) {
    // A group of two: ABC with an unpadded name as the program writes it, then X padded to 8.
    Bytes file = FileStart();
    // The head length tells the two forms apart: 7 is 4 + 3 name bytes with no padding, 12 is 4 +
    // 8 with padding. The first entry takes 2 + 7 + 2 + 3 = 14 bytes and the second 2 + 12 + 2 + 1
    // = 17, so a reader that assumed one head size would start the second entry at the wrong
    // place.
    Bytes section{0x07, 0x00, 0x03, 0x00, 0x12, 0x03, 'A',  'B',  'C',  0x03, 0x00,
                  0x01, 0x00, 0x41, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x01, 'X',  ' ',
                  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  0x01, 0x00, 0x07};
    // One byte and a zero make the length word here because the section is 31 bytes; a section
    // over 255 would need its high byte too.
    file.push_back(uint8_t(section.size()));
    file.push_back(0);
    file.insert(file.end(), section.begin(), section.end());
    file.insert(file.end(), {0, 0}); // the checksum is not checked

    std::vector<Variable> variables = ti86::DecodeFile(file);
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_TRUE(Same(variables[0], {0x12, "ABC", {0x01, 0x00, 0x41}}));
    // The seven padding spaces are not part of the name; the name length of 1 cuts them off.
    EXPECT_TRUE(Same(variables[1], {0x00, "X", {0x07}}));
}

TEST(CalcVarFile, ReadsBackAVariableWhoseSectionOutgrowsTheLengthWord) {
    // The data length, 65530, still fits its own word, but the section is 16 bytes longer, 65546,
    // which is past 65535. The reader therefore cannot rely on the section length word alone to
    // find the end.
    Variable huge{0x12, "HUGE", Bytes(65530)};
    // Neighbouring bytes differ by 7 modulo 256, so contents that came back shifted by a byte
    // would not compare equal.
    for (size_t i = 0; i < huge.data.size(); i++)
        huge.data[i] = uint8_t(i * 7);
    Bytes file = ti86::EncodeFile(huge);
    ASSERT_EQ(file.size(), 53u + 2 + 65530 + 16 + 2);
    std::vector<Variable> variables = ti86::DecodeFile(file);
    ASSERT_EQ(variables.size(), 1u);
    EXPECT_TRUE(Same(variables[0], huge));
}

TEST(CalcVarFile, StopsAtAMalformedEntry) {
    Bytes good = ti86::EncodeFile({0x12, "ABC", {0x01, 0x00, 0x41}});
    // Four bytes off the end take the checksum and two of the three data bytes, so the entry
    // promises more data than is left.
    Bytes truncated(good.begin(), good.end() - 4);
    Bytes nameless = good;
    // Past the 53-byte start and the length word, offset 5 in the entry (head length 2, data
    // length 2, type 1) is the name length. Zero there makes an entry without a name.
    nameless[53 + 2 + 5] = 0;
    Bytes notAVariableFile = good;
    notAVariableFile[2] = 'X';
    // The last case, no bytes at all, is what an empty or unreadable file gives. All four must
    // come back as an empty list, not as a partly filled variable or an exception.
    for (const Bytes &bad : {truncated, nameless, notAVariableFile, Bytes{}})
        EXPECT_TRUE(ti86::DecodeFile(bad).empty());
}

// The type picks the extension, so variables of two types can have the same base name. "/" and NUL
// cannot stand in a file name and are written as % and two hex digits. "%" has to be escaped as
// well: otherwise a variable named A%2FB would claim the file of A/B. "_" is left alone, as it
// needs no escape.
TEST(CalcVarFile, NamesFilesByTypeAndKeepsThemSafe) {
    struct Case {
        Variable variable;
        std::string file;
    } cases[] = {
        {{0x12, "ABC", {}}, "ABC.86p"},   {{0x00, "x", {}}, "x.86n"},
        {{0x2A, "y1", {}}, "y1.86e"},     {{0x11, "PIC", {}}, "PIC.86i"},
        {{0x80, "Q", {}}, "Q.86q"},       {{0x0C, "A_B", {}}, "A_B.86s"},
        {{0x0C, "A/B", {}}, "A%2FB.86s"}, {{0x0C, std::string("A\0B", 3), {}}, "A%00B.86s"},
        {{0x0C, "A%B", {}}, "A%25B.86s"}, {{0x0C, "A%2FB", {}}, "A%252FB.86s"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ti86::FileName(c.variable), c.file);
}

// Byte 0 is the sign, 0x80 for negative. The next two are the decimal exponent plus 0xFC00, low
// byte first, and the last seven hold 14 decimal digits, two to a byte. So -0.0425 is -4.25 ×
// 10^-2: sign 80, exponent 0xFBFE as FE FB, digits 42 50. 6.283185307179586 has more than 14
// digits and is rounded to end in 796. Zero keeps the exponent of 10^0.
TEST(CalcSamples, RealNumbersAreTiEightySixReals) {
    struct Case {
        double value;
        Bytes bytes;
    } cases[] = {
        {3.5, {0x00, 0x00, 0xFC, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {-0.0425, {0x80, 0xFE, 0xFB, 0x42, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {6.283185307179586, {0x00, 0x00, 0xFC, 0x62, 0x83, 0x18, 0x53, 0x07, 0x17, 0x96}},
        {1234, {0x00, 0x03, 0xFC, 0x12, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0, {0x00, 0x00, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ti86::RealBytes(c.value), c.bytes) << c.value;
}

// A real, a complex number (two reals) and a picture (its size word and 128 × 63 pixels).
const std::map<uint8_t, size_t> FixedSizes{{0x00, 10}, {0x01, 20}, {0x11, 2 + 1008}};

// Programs and equations are tokens, numbers whole values, as a calculator keeps them: their text
// needs no escape for a byte of no meaning.
TEST(CalcSamples, ReadAsTheCalculatorsOwn) {
    for (const Variable &v : ti86::SampleVariables()) {
        std::string text = formats::ContentsText(v);
        EXPECT_EQ(text.find("\\x"), std::string::npos) << v.name << ":\n" << text;
        EXPECT_FALSE(text.starts_with("# bytes")) << v.name;
    }
}

TEST(CalcSamples, CoverTheCommonTypesAndFillThePane) {
    std::vector<Variable> samples = ti86::SampleVariables();
    EXPECT_GE(samples.size(), 14u);
    std::set<uint8_t> types;
    std::set<std::string> names;
    for (const Variable &v : samples) {
        types.insert(v.type);
        names.insert(v.name);
        EXPECT_GE(v.name.size(), 1u);
        EXPECT_LE(v.name.size(), 8u);
        // Types missing from FixedSizes, such as programs and strings, vary in length and are not
        // checked for size.
        if (auto size = FixedSizes.find(v.type); size != FixedSizes.end()) {
            EXPECT_EQ(v.data.size(), size->second) << v.name;
        }
    }
    // Names must differ even between types, since Find and Remove go by name alone.
    EXPECT_EQ(names.size(), samples.size());
    for (uint8_t type : {0x12, 0x00, 0x01, 0x04, 0x06, 0x0C, 0x0A, 0x11})
        EXPECT_TRUE(types.count(type)) << int(type);
}

class CalcMemory : public ::testing::Test {
  protected:
    // Declared before folder, whose initializer uses it. Each test gets a temporary directory of
    // its own.
    testsupport::TempDir dir;
    // Only a path: nothing creates it here. The first Memory opened on it makes it and fills it
    // with the samples, so a test that wants an empty calculator creates the folder with a file in
    // it first.
    fs::path folder = dir.Path() / "ti86";
};

TEST_F(CalcMemory, SeedsANewFolderWithAFilePerVariableAndTheScreen) {
    Memory memory(folder);
    std::vector<Variable> samples = ti86::SampleVariables();
    // An ASSERT, because the loop below indexes both lists by the same i.
    ASSERT_EQ(memory.Variables().size(), samples.size());
    for (size_t i = 0; i < samples.size(); i++) {
        EXPECT_TRUE(Same(memory.Variables()[i], samples[i]));
        // Read from disk and decoded, not asked of the Memory, so this proves the file itself was
        // written under the name FileName gives.
        std::vector<Variable> kept =
            ti86::DecodeFile(ReadFile(folder / ti86::FileName(samples[i])));
        ASSERT_EQ(kept.size(), 1u) << samples[i].name;
        EXPECT_TRUE(Same(kept[0], samples[i]));
    }
    Bytes lcd = ReadFile(folder / "lcd.bin");
    EXPECT_EQ(lcd, Bytes(memory.Lcd().begin(), memory.Lcd().end()));
    EXPECT_EQ(memory.Lcd(), ti86::SampleLcd());
}

TEST_F(CalcMemory, SeedsAnEmptyFolderButNotOneInUse) {
    fs::create_directories(folder);
    EXPECT_FALSE(Memory(folder).Variables().empty());

    fs::path used = dir.Path() / "used";
    fs::create_directories(used);
    // A single lcd.bin is enough to make the folder count as in use. Without this rule, a user who
    // had deleted every variable would get the samples back at the next start.
    std::ofstream(used / "lcd.bin", std::ios::binary) << std::string(ti86::LcdBytes, '\x55');
    Memory memory(used);
    EXPECT_TRUE(memory.Variables().empty());
    // The 0x55 pattern shows that the screen came from the file and was not replaced by the sample
    // one.
    EXPECT_EQ(memory.Lcd()[0], 0x55);
    EXPECT_EQ(memory.Free(), Memory::UserBytes);
}

TEST_F(CalcMemory, KeepsWhatItStoresForNextTime) {
    {
        // The inner block ends this Memory before the folder is opened again, so the checks below
        // see what is on disk.
        Memory memory(folder);
        memory.Store({0x12, "HELLO", {0x02, 0x00, 0x41, 0x42}}); // replaces a sample
        memory.Store({0x0C, "A/B", {0x01, 0x00, 'z'}});
        memory.Remove("GREET");
    }
    Memory again(folder);
    ASSERT_NE(again.Find("HELLO"), nullptr);
    EXPECT_EQ(again.Find("HELLO")->data, (Bytes{0x02, 0x00, 0x41, 0x42}));
    ASSERT_NE(again.Find("A/B"), nullptr);
    EXPECT_EQ(again.Find("GREET"), nullptr);
    EXPECT_FALSE(fs::exists(folder / "GREET.86s"));
    // HELLO replaces a sample, A/B adds one and GREET takes one away, so the count ends where it
    // began.
    EXPECT_EQ(again.Variables().size(), ti86::SampleVariables().size());
}

// The name inside a file decides which variable it holds, not the file's own name: foo.86p is BAR.
// A new BAR must end the old file's claim, or the next start would find two variables called BAR
// and might pick the older one.
TEST_F(CalcMemory, KeepsWhatItStoresOverAnotherFileHoldingTheSameName) {
    fs::create_directories(folder);
    Bytes old = ti86::EncodeFile({0x12, "BAR", {0x01, 0x00, 'a'}});
    std::ofstream(folder / "foo.86p", std::ios::binary)
        .write(reinterpret_cast<const char *>(old.data()), std::streamsize(old.size()));
    {
        Memory memory(folder);
        ASSERT_NE(memory.Find("BAR"), nullptr);
        memory.Store({0x12, "BAR", {0x02, 0x00, 'b', 'c'}});
    }
    Memory again(folder);
    ASSERT_NE(again.Find("BAR"), nullptr);
    EXPECT_EQ(again.Find("BAR")->data, (Bytes{0x02, 0x00, 'b', 'c'}));
    EXPECT_EQ(again.Variables().size(), 1u);
}

TEST_F(CalcMemory, AFolderThatIsAFileHoldsNoVariablesRatherThanStoppingTheProgram) {
    std::ofstream(dir.Path() / "plain") << "not a folder";
    Memory memory(dir.Path() / "plain");
    EXPECT_TRUE(memory.Variables().empty());
    EXPECT_EQ(memory.Free(), Memory::UserBytes);
}

TEST_F(CalcMemory, CountsEachVariablesDataAndTableEntry) {
    fs::create_directories(folder);
    // A zeroed screen file keeps the samples out, so the free memory starts at exactly UserBytes.
    std::ofstream(folder / "lcd.bin", std::ios::binary) << std::string(ti86::LcdBytes, '\0');
    Memory memory(folder);
    memory.Store({0x12, "ABC", Bytes(100)});
    // A variable costs its data, 6 bytes and one byte per character of its name: 100 + 6 + 3 = 109
    // for ABC.
    EXPECT_EQ(memory.Free(), Memory::UserBytes - (100 + 6 + 3));

    uint32_t free = memory.Free();
    // ABCD costs 6 + 4 on top of its data, so free - 10 bytes is the largest that fits and one
    // more is refused.
    EXPECT_TRUE(memory.Fits(free - 6 - 4, "ABCD"));
    EXPECT_FALSE(memory.Fits(free - 6 - 4 + 1, "ABCD"));
    // Replacing ABC gives back its 109 bytes, and the new entry takes 9 of them again, which
    // leaves free + 100 for data.
    EXPECT_TRUE(memory.Fits(free + 100, "ABC")); // in place of the ABC it replaces
    EXPECT_FALSE(memory.Fits(free + 101, "ABC"));

    memory.ForceFree(20);
    EXPECT_EQ(memory.Free(), 20u);
    // With 20 free, 11 + 6 + 4 = 21 is one too many. The forced figure governs Fits as well as
    // Free.
    EXPECT_FALSE(memory.Fits(11, "ABCD"));
}

// What a folder that keeps nothing says; a good one says nothing.
TEST_F(CalcMemory, AFolderThatCannotBeMadeOrWrittenIsNamedWithTheReason) {
    std::ofstream(dir.Path() / "plain") << "not a folder";
    // The parent here is a plain file, so creating the folder is what fails. In the next case the
    // path itself exists, creation is not the complaint, and the first failure is writing lcd.bin.
    // The message names the step that failed and the system's reason.
    fs::path under = dir.Path() / "plain" / "ti86";
    EXPECT_EQ(Memory(under).Problem(), "cannot create " + under.string() + ": Not a directory");
    EXPECT_EQ(Memory(dir.Path() / "plain").Problem(),
              "cannot write " + (dir.Path() / "plain" / "lcd.bin").string() + ": Not a directory");
    EXPECT_EQ(Memory(folder).Problem(), "");
}

TEST_F(CalcMemory, EveryNameTheCalculatorAllowsHasAFileOfItsOwn) {
    // Names that one careless mapping or another gives one file.
    std::vector<Variable> variables;
    // The explicit length of 3 keeps the NUL inside the name; a plain literal would end at it and
    // give "A". The third data byte is the variable's index, so two names sharing one file would
    // show up as wrong contents, not just as a missing name.
    for (const std::string &name :
         {std::string("A/B"), std::string("A_B"), std::string("A%2FB"), std::string("A\0B", 3),
          std::string("A%B"), std::string("A%25B"), std::string("%"), std::string("_")})
        variables.push_back({0x0C, name, {1, 0, uint8_t(variables.size())}});
    {
        Memory memory(folder);
        for (const Variable &v : variables)
            ASSERT_TRUE(memory.Store(v));
    }
    Memory again(folder);
    for (const Variable &v : variables) {
        const Variable *kept = again.Find(v.name);
        ASSERT_NE(kept, nullptr) << v.name;
        EXPECT_TRUE(Same(*kept, v)) << v.name;
    }
}

// A folder written when "/" became "_": its files are read, and a variable stored under the
// name it shared keeps the other.
TEST_F(CalcMemory, AFileNamedTheEarlierWayKeepsItsVariable) {
    fs::create_directories(folder);
    // A_B.86s is also the file FileName gives for the variable A_B. The Store below therefore
    // wants a name that is already taken by A/B, and writing straight over it would lose A/B.
    WriteFile(folder / "A_B.86s", ti86::EncodeFile({0x0C, "A/B", {1, 0, 'x'}}));
    {
        Memory memory(folder);
        ASSERT_NE(memory.Find("A/B"), nullptr);
        ASSERT_TRUE(memory.Store({0x0C, "A_B", {1, 0, 'y'}}));
    }
    Memory again(folder);
    ASSERT_NE(again.Find("A/B"), nullptr);
    EXPECT_EQ(again.Find("A/B")->data, (Bytes{1, 0, 'x'}));
    ASSERT_NE(again.Find("A_B"), nullptr);
    EXPECT_EQ(again.Find("A_B")->data, (Bytes{1, 0, 'y'}));
}

// A full disk: what does not fit is refused before the calculator asks for it, the old file as
// it was, and nothing half written is left.
TEST_F(CalcMemory, ASendThatFindsNoRoomIsRefusedAndTheOldFileStays) {
    Memory memory(folder);
    ASSERT_TRUE(memory.Store({0x12, "MAZE", Bytes(500, 1)}));
    // Taken before the disk fills up, so any extra name found later was left by a refused send.
    std::set<std::string> files = Names(folder);
    Bytes maze = ReadFile(folder / "MAZE.86p");
    {
        testsupport::DiskFull full(4096);
        EXPECT_FALSE(memory.Reserve(0x12, "NEWP", 5000));
        // Replacing MAZE needs room like any new variable. Store is then tried without a
        // reservation and must refuse by itself, leaving the old contents both in memory and on
        // disk.
        EXPECT_FALSE(memory.Reserve(0x12, "MAZE", 5000));
        EXPECT_FALSE(memory.Store({0x12, "MAZE", Bytes(5000, 2)}));
        // A refusal is not lasting: after three of them a variable that does fit is still taken.
        EXPECT_TRUE(memory.Reserve(0x12, "SMALL", 100));
        EXPECT_TRUE(memory.Store({0x12, "SMALL", Bytes(100, 3)}));
    }
    EXPECT_EQ(memory.Find("MAZE")->data, Bytes(500, 1));
    EXPECT_EQ(ReadFile(folder / "MAZE.86p"), maze);
    // SMALL.86p is the one name allowed to be new. Comparing whole sets also catches leftover
    // reservation or temporary files, which Names lists even when hidden.
    files.insert("SMALL.86p");
    EXPECT_EQ(Names(folder), files);
    Memory again(folder);
    EXPECT_EQ(again.Find("MAZE")->data, Bytes(500, 1));
    EXPECT_EQ(again.Find("NEWP"), nullptr);
}

// Started on a full disk (here its screen cannot be written) it is a calculator short of memory,
// not one whose memory is lost at the end: a send is refused, not taken and forgotten.
TEST_F(CalcMemory, StartedOnAFullDiskItRefusesRatherThanForgets) {
    Memory seeded(folder);
    // The samples are already on disk; removing the screen file leaves something for the next
    // Memory to write, and 16 bytes are too few for it.
    fs::remove(folder / "lcd.bin");
    testsupport::DiskFull full(16);
    Memory memory(folder);
    // An empty Problem separates a full disk from a folder that cannot be made at all. In that
    // other case Reserve agrees and variables are held in memory only, as
    // AFolderThatKeepsNothingStillTakesVariables shows.
    EXPECT_EQ(memory.Problem(), "");
    EXPECT_FALSE(memory.Reserve(0x12, "NEWP", 100));
}

// Room reserved and never used (the PC gave up) is not left behind, not even by a program that
// ended meanwhile.
TEST_F(CalcMemory, RoomNotUsedIsGivenBack) {
    Memory seeded(folder);
    std::set<std::string> files = Names(folder);
    {
        Memory memory(folder);
        ASSERT_TRUE(memory.Reserve(0x12, "NEWP", 5000));
        // A reservation is a real file in the folder, which is how the room stays taken until
        // Store needs it.
        EXPECT_GT(Names(folder).size(), files.size());
        // A second reservation with no Store in between must not orphan the first one; the
        // comparison after the block covers both.
        ASSERT_TRUE(memory.Reserve(0x12, "NEWQ", 5000)); // the PC asks again
    }
    EXPECT_EQ(Names(folder), files);
    pid_t child = fork();
    if (child == 0) {
        Memory memory(folder);
        // _exit runs no destructors, so the reserved file stays behind as it would after a crash.
        // The exit status carries the result of Reserve to the parent, since a failed check in the
        // child would not reach this test's report.
        _exit(memory.Reserve(0x12, "NEWP", 5000) ? 0 : 1); // ends without giving it back
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
    // Confirms that the leftover is there before the next Memory is opened; otherwise the last
    // check would pass without anything having been cleaned up.
    EXPECT_GT(Names(folder).size(), files.size());
    Memory next(folder);
    EXPECT_EQ(Names(folder), files);
}

TEST_F(CalcMemory, AReadOnlyFileIsReplacedAsTheCalculatorReplacesAVariable) {
    // Permission bits do not stop root, so the file would not be read-only for it and the test
    // would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    {
        Memory memory(folder);
        ASSERT_TRUE(memory.Store({0x12, "MAZE", Bytes(500, 1)}));
        // Opening this file for writing now fails. Replacing it still works through the folder,
        // whose permissions, not the file's, decide whether an entry may be removed or renamed
        // over.
        fs::permissions(folder / "MAZE.86p", fs::perms::owner_read);
        ASSERT_TRUE(memory.Reserve(0x12, "MAZE", 900));
        ASSERT_TRUE(memory.Store({0x12, "MAZE", Bytes(900, 2)}));
    }
    EXPECT_EQ(Memory(folder).Find("MAZE")->data, Bytes(900, 2));
}

TEST_F(CalcMemory, AFolderMadeReadOnlyMeanwhileRefusesWhatItCannotKeep) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any folder";
    Memory memory(folder);
    // Read and execute still let the folder be listed and its files opened, but no entry can be
    // made, renamed or removed.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(memory.Reserve(0x12, "NEWP", 100));
    EXPECT_FALSE(memory.Store({0x12, "NEWP", Bytes(100, 1)}));
    // Given back before the checks; without write permission the temporary directory could not be
    // emptied afterwards either.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(memory.Find("NEWP"), nullptr);
}

// A restore into a folder made read-only meanwhile changes nothing, on disk or in memory.
TEST_F(CalcMemory, AFolderMadeReadOnlyMeanwhileKeepsItsMemoryFromARestore) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any folder";
    Memory memory(folder);
    std::set<std::string> files = Names(folder);
    std::vector<Variable> variables = memory.Variables();
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // Both forms of Replace are tried: new variables with no raw bytes beside them, then no
    // variables with 300 raw bytes to keep. The second would empty the memory if it dropped the
    // variables before finding that it cannot write.
    EXPECT_FALSE(memory.Replace({{0x12, "NEWP", Bytes(100, 1)}}, std::nullopt));
    EXPECT_FALSE(memory.Replace({}, Bytes(300, 2)));
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(memory.Variables(), variables);
    EXPECT_EQ(Names(folder), files);
    // A fresh Memory reads the folder again, so this covers the disk where the comparison above
    // covers the running one.
    EXPECT_EQ(Memory(folder).Variables().size(), variables.size());
}

// A folder that cannot keep the memory from the start is said once; the calculator then keeps
// what it is sent as long as it runs.
TEST_F(CalcMemory, AFolderThatKeepsNothingStillTakesVariables) {
    std::ofstream(dir.Path() / "plain") << "not a folder";
    Memory memory(dir.Path() / "plain" / "ti86");
    ASSERT_NE(memory.Problem(), "");
    // Accepted although nothing can be written: Problem has already told the user, and refusing
    // every send would make the calculator useless for the session.
    EXPECT_TRUE(memory.Reserve(0x12, "NEWP", 100));
    EXPECT_TRUE(memory.Store({0x12, "NEWP", Bytes(100, 1)}));
    EXPECT_NE(memory.Find("NEWP"), nullptr);
}

// Two programs starting on one new folder each find it whole, never half seeded; and one reading
// it while another replaces a variable by one of another type finds the variable.
TEST(CalcFolderShared, ProgramsSharingAFolderNeverSeeItHalfDone) {
    const size_t samples = ti86::SampleVariables().size();
    for (int round = 0; round < 10; round++) {
        // A new directory each round, so the three children race to create and seed the folder ten
        // times over.
        testsupport::TempDir dir;
        std::vector<pid_t> children;
        // Each child leaves by _exit within its own statement. Were it to go on, it would fork
        // children of its own and, on leaving the scope, run the destructor of dir, which belongs
        // to the parent.
        for (int i = 0; i < 3; i++)
            if (pid_t child = fork(); child == 0)
                _exit(Memory(dir.Path() / "ti86").Variables().size() == samples ? 0 : 1);
            else
                children.push_back(child);
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_EQ(status, 0) << "round " << round;
        }
    }

    testsupport::TempDir dir;
    fs::path folder = dir.Path() / "ti86";
    // A is on disk before the fork, so the reader has no moment at the start when its absence
    // would be right.
    Memory(folder).Store({0x00, "A", Bytes(10, 0)});
    pid_t writer = fork();
    if (writer == 0) {
        Memory memory(folder);
        // Even passes store a program and odd ones a real number, so every Store changes the type
        // and with it the file, from A.86n to A.86p and back. Removing the old file before the new
        // one is in place would leave a gap in which the reader finds no A.
        for (int i = 0; i < 200; i++)
            memory.Store(i % 2 ? Variable{0x00, "A", Bytes(10, 0)} : Variable{0x12, "A", {0, 0}});
        _exit(0);
    }
    int found = 0;
    // Each pass opens a new Memory and so reads the folder afresh; one kept open would not show
    // what the writer is doing.
    for (int i = 0; i < 200; i++)
        found += Memory(folder).Find("A") != nullptr;
    // The writer must be finished before dir is destroyed, as it is still storing files there.
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(found, 200);
}

TEST_F(CalcMemory, AFileLargerThanTheCalculatorIsLeftOutWithALine) {
    Memory(folder).Store({0x12, "KEPT", Bytes(60000, 1)}); // as large as one variable gets
    // Sparse: they cost no disk.
    std::ofstream(folder / "HUGE.86p").close();
    // The cast widens the shift: 2 << 30 is 2147483648, one more than a 32-bit int can hold.
    fs::resize_file(folder / "HUGE.86p", uintmax_t(2) << 30);
    std::ofstream(folder / "BIG.86g").close();
    // One byte past the limit, RamBytes being 131072, so this pins the exact boundary that the 2
    // GB file does not.
    fs::resize_file(folder / "BIG.86g", Memory::RamBytes + 1);
    Memory memory(folder);
    // The list is compared in order. HUGE was created first but BIG is expected first, so the
    // lines go by name and not by creation or directory order.
    EXPECT_EQ(memory.Skipped(),
              (std::vector<std::string>{
                  (folder / "BIG.86g").string() + ": 131073 bytes, more than a TI-86 holds",
                  (folder / "HUGE.86p").string() + ": 2147483648 bytes, more than a TI-86 holds"}));
    // The one extra is KEPT; neither oversized file adds a variable or keeps the others from
    // loading.
    EXPECT_EQ(memory.Variables().size(), ti86::SampleVariables().size() + 1);
    EXPECT_EQ(memory.Find("KEPT")->data.size(), 60000u);
}

// The program sending to the calculator, the built-in one or tarvik-ti86 across a pty.
enum class Far { BuiltIn, Pty };

class CalcFolderSent : public ::testing::TestWithParam<Far> {
  protected:
    // Sends every PC file to the calculator on c's folder (tarvik-ti86 starts here, so it runs
    // under what the test has set up, a full disk say).
    void SendAll(testsupport::CalcSession &c) {
        // The built-in calculator needs no setup, so far_ stays null for it. Across a pty, the
        // link must be open and attached to the port before Send is clicked below.
        if (GetParam() == Far::Pty) {
            far_ = std::make_unique<testsupport::FarTi86>(c.CalcDir().string());
            ASSERT_NE(far_->Path(), "");
            cables::Opening<cables::ByteTransport> gray =
                cables::OpenGrayLink(far_->Path(), 115200);
            ASSERT_NE(gray.port, nullptr) << gray.problem.cause;
            c.session().machine().ports.Attach(1, 0x378,
                                               std::make_unique<cables::ByteCablePort>(
                                                   c.session().clock(), std::move(gray.port), true),
                                               "GrayLink");
        }
        c.session().RightClick(testsupport::button::LocalList).Click(testsupport::button::Send);
        c.Settle([] {});
        c.Run();
    }
    // Once the far one has ended.
    void Ended() {
        // Stopping the far program first means its folder is no longer being changed when the test
        // compares it. With the built-in calculator there is nothing to stop.
        if (far_) {
            EXPECT_TRUE(far_->Stop(SIGTERM));
        }
    }

  private:
    std::unique_ptr<testsupport::FarTi86> far_;
};

TEST_P(CalcFolderSent, ASendFindsNoRoomAsMemoryFullAndTheOldFileStays) {
    testsupport::CalcSession c({{0x12, "MAZE", Bytes(500, 1)}});
    c.Write("MAZE.86p", testsupport::VarFile({{0x12, "MAZE", Bytes(5000, 2)}}));
    c.Write("NEWP.86p", testsupport::VarFile({{0x12, "NEWP", Bytes(5000, 3)}}));
    // Taken after the session has put MAZE in the folder and before the disk fills, so it is the
    // state a refused send must leave.
    std::set<std::string> files = Names(c.CalcDir());
    Bytes maze = ReadFile(c.CalcDir() / "MAZE.86p");
    {
        testsupport::DiskFull full(4096);
        SendAll(c);
    }
    EXPECT_EQ(LastNotice, Cause::NoRoom);
    // No timeout shows that the refusal arrived as an answer from the calculator; a silent one
    // would also end the send, but only after a wait.
    EXPECT_EQ(TimedOut, 0);
    Ended();
    EXPECT_EQ(Names(c.CalcDir()), files);
    EXPECT_EQ(ReadFile(c.CalcDir() / "MAZE.86p"), maze);
    Memory again(c.CalcDir()); // as the next start finds it
    ASSERT_NE(again.Find("MAZE"), nullptr);
    EXPECT_EQ(again.Find("MAZE")->data, Bytes(500, 1));
    EXPECT_EQ(again.Find("NEWP"), nullptr);
}

TEST_P(CalcFolderSent, NamesThatOnceSharedAFileBothSurviveARestart) {
    testsupport::CalcSession c({});
    // Both variables travel in one group file, so they reach the calculator in a single send, one
    // after the other.
    c.Write("TWO.86g",
            testsupport::VarFile({{0x0C, "A/B", {1, 0, 'x'}}, {0x0C, "A_B", {1, 0, 'y'}}}));
    SendAll(c);
    EXPECT_EQ(TimedOut, 0);
    Ended();
    Memory again(c.CalcDir());
    ASSERT_NE(again.Find("A/B"), nullptr);
    EXPECT_EQ(again.Find("A/B")->data, (Bytes{1, 0, 'x'}));
    ASSERT_NE(again.Find("A_B"), nullptr);
    EXPECT_EQ(again.Find("A_B")->data, (Bytes{1, 0, 'y'}));
}

INSTANTIATE_TEST_SUITE_P(Calculators, CalcFolderSent, ::testing::Values(Far::BuiltIn, Far::Pty),
                         [](const auto &info) {
                             // These become part of the test names, which googletest limits to
                             // letters, digits and underscores.
                             return info.param == Far::BuiltIn ? "BuiltIn" : "AcrossAPty";
                         });

// The command line, which runs the built-in calculator on the folder.
struct CalcFolderCommand : ::testing::Test {
    testsupport::TempDir dir;
    // Both paths are built from dir, which has to be declared first. Only pc is created by the
    // constructor; calc is left for the first Memory to make and seed.
    fs::path pc = dir.Path() / "pc", calc = dir.Path() / "calc";

    CalcFolderCommand() { fs::create_directories(pc); }

    testsupport::ProgramRun Tarvik(std::vector<std::string> args) {
        args.insert(args.end(), {"--lpt", "1"});
        // The program runs in pc, so tests can name files there without a path. The configuration
        // folder is moved into the temporary directory to keep the user's own settings out of the
        // run.
        return testsupport::RunProgram(TARVIK_EXE, args, pc,
                                       {{"TARVIK_LINK", "virtual"},
                                        {"TARVIK_CALC_DIR", calc.string()},
                                        {"TARVIK_CALC_FAULTS", ""},
                                        {"XDG_CONFIG_HOME", (dir.Path() / "config").string()}});
    }
};

TEST_F(CalcFolderCommand, ASendToAFullDiskIsMemoryFullAndFails) {
    Memory(calc).Store({0x12, "MAZE", Bytes(500, 1)});
    WriteFile(pc / "MAZE.86p", testsupport::VarFile({{0x12, "MAZE", Bytes(5000, 2)}}));
    WriteFile(pc / "NEWP.86p", testsupport::VarFile({{0x12, "NEWP", Bytes(5000, 3)}}));
    std::set<std::string> files = Names(calc);
    Bytes maze = ReadFile(calc / "MAZE.86p");
    // Declared outside the block so that the disk is no longer full by the time the results and
    // the folder are checked.
    testsupport::ProgramRun run;
    {
        testsupport::DiskFull full(4096);
        run = Tarvik({"send", "NEWP.86p", "MAZE.86p"});
    }
    EXPECT_EQ(run.status, 1);
    // The lines follow the order of the arguments: a refusal of NEWP does not stop MAZE from being
    // tried, and either one makes the exit status 1.
    EXPECT_EQ(run.err, "tarvik: NEWP.86p: memory full\ntarvik: MAZE.86p: memory full\n");
    EXPECT_EQ(Names(calc), files);
    EXPECT_EQ(ReadFile(calc / "MAZE.86p"), maze);
}

TEST_F(CalcFolderCommand, AFileLargerThanTheCalculatorIsOneLineAndCostsNothing) {
    // Opened before HUGE.86p is added: this creates the folder, and a folder that already held a
    // file would not be given the samples counted below.
    Memory seeded(calc);
    std::ofstream(calc / "HUGE.86p").close();
    fs::resize_file(calc / "HUGE.86p", uintmax_t(2) << 30); // sparse
    testsupport::ProgramRun run = Tarvik({"list"});
    // Leaving a file out is a warning on the error stream, not a failure of the command.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "tarvik: the virtual TI-86 leaves out " + (calc / "HUGE.86p").string() +
                           ": 2147483648 bytes, more than a TI-86 holds\n");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'),
              long(ti86::SampleVariables().size()) + 1); // and the free memory
}

} // namespace
