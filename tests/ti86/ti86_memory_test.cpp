// The virtual TI-86's memory: its folder of variable files, the samples it starts with, and the
// free memory it reports.
#include "tests/support/temp_dir.h"
#include "ti86/memory.h"
#include "ti86/samples.h"
#include "ti86/varfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;
using ti86::Memory;
using ti86::Variable;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Same(const Variable &a, const Variable &b) {
    return a.type == b.type && a.name == b.name && a.data == b.data;
}

Bytes FileStart() {
    Bytes start{'*', '*', 'T', 'I', '8', '6', '*', '*', 0x1A, 0x0A, 0x00};
    start.resize(53);
    return start;
}

TEST(CalcVarFile, WritesOneVariableWithItsNamePadded) {
    Bytes bytes = ti86::EncodeFile({0x12, "ABC", {0x01, 0x00, 0x41}});
    ASSERT_EQ(bytes.size(), 53u + 2 + 19 + 2);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 11, FileStart().begin()));
    Bytes rest(bytes.begin() + 53, bytes.end());
    EXPECT_EQ(rest, (Bytes{0x13, 0x00, 0x0C, 0x00, 0x03, 0x00, 0x12, 0x03, 'A',  'B',  'C', ' ',
                           ' ',  ' ',  ' ',  ' ',  0x03, 0x00, 0x01, 0x00, 0x41, 0xCF, 0x01}));
}

TEST(CalcVarFile, ReadsPaddedAndUnpaddedEntries) {
    // A group of two: ABC with an unpadded name as the program writes it, then X padded to 8.
    Bytes file = FileStart();
    Bytes section{0x07, 0x00, 0x03, 0x00, 0x12, 0x03, 'A',  'B',  'C',  0x03, 0x00,
                  0x01, 0x00, 0x41, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x01, 'X',  ' ',
                  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  0x01, 0x00, 0x07};
    file.push_back(uint8_t(section.size()));
    file.push_back(0);
    file.insert(file.end(), section.begin(), section.end());
    file.insert(file.end(), {0, 0}); // the checksum is not checked

    std::vector<Variable> variables = ti86::DecodeFile(file);
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_TRUE(Same(variables[0], {0x12, "ABC", {0x01, 0x00, 0x41}}));
    EXPECT_TRUE(Same(variables[1], {0x00, "X", {0x07}}));
}

TEST(CalcVarFile, ReadsBackAVariableWhoseSectionOutgrowsTheLengthWord) {
    Variable huge{0x12, "HUGE", Bytes(65530)};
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
    Bytes truncated(good.begin(), good.end() - 4);
    Bytes nameless = good;
    nameless[53 + 2 + 5] = 0;
    Bytes notAVariableFile = good;
    notAVariableFile[2] = 'X';
    for (const Bytes &bad : {truncated, nameless, notAVariableFile, Bytes{}})
        EXPECT_TRUE(ti86::DecodeFile(bad).empty());
}

TEST(CalcVarFile, NamesFilesByTypeAndKeepsThemSafe) {
    struct Case {
        Variable variable;
        std::string file;
    } cases[] = {
        {{0x12, "ABC", {}}, "ABC.86p"},
        {{0x00, "x", {}}, "x.86n"},
        {{0x2A, "y1", {}}, "y1.86e"},
        {{0x11, "PIC", {}}, "PIC.86i"},
        {{0x80, "Q", {}}, "Q.86q"},
        {{0x0C, "A/B", {}}, "A_B.86s"},
        {{0x0C, std::string("A\0B", 3), {}}, "A_B.86s"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ti86::FileName(c.variable), c.file);
}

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
        if (auto size = FixedSizes.find(v.type); size != FixedSizes.end()) {
            EXPECT_EQ(v.data.size(), size->second) << v.name;
        }
    }
    EXPECT_EQ(names.size(), samples.size());
    for (uint8_t type : {0x12, 0x00, 0x01, 0x04, 0x06, 0x0C, 0x0A, 0x11})
        EXPECT_TRUE(types.count(type)) << int(type);
}

class CalcMemory : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    fs::path folder = dir.Path() / "ti86";
};

TEST_F(CalcMemory, SeedsANewFolderWithAFilePerVariableAndTheScreen) {
    Memory memory(folder);
    std::vector<Variable> samples = ti86::SampleVariables();
    ASSERT_EQ(memory.Variables().size(), samples.size());
    for (size_t i = 0; i < samples.size(); i++) {
        EXPECT_TRUE(Same(memory.Variables()[i], samples[i]));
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
    std::ofstream(used / "lcd.bin", std::ios::binary) << std::string(ti86::LcdBytes, '\x55');
    Memory memory(used);
    EXPECT_TRUE(memory.Variables().empty());
    EXPECT_EQ(memory.Lcd()[0], 0x55);
    EXPECT_EQ(memory.Free(), Memory::UserBytes);
}

TEST_F(CalcMemory, KeepsWhatItStoresForNextTime) {
    {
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
    EXPECT_EQ(again.Variables().size(), ti86::SampleVariables().size());
}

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
    std::ofstream(folder / "lcd.bin", std::ios::binary) << std::string(ti86::LcdBytes, '\0');
    Memory memory(folder);
    memory.Store({0x12, "ABC", Bytes(100)});
    EXPECT_EQ(memory.Free(), Memory::UserBytes - (100 + 6 + 3));

    uint32_t free = memory.Free();
    EXPECT_TRUE(memory.Fits(free - 6 - 4, "ABCD"));
    EXPECT_FALSE(memory.Fits(free - 6 - 4 + 1, "ABCD"));
    EXPECT_TRUE(memory.Fits(free + 100, "ABC")); // in place of the ABC it replaces
    EXPECT_FALSE(memory.Fits(free + 101, "ABC"));

    memory.ForceFree(20);
    EXPECT_EQ(memory.Free(), 20u);
    EXPECT_FALSE(memory.Fits(11, "ABCD"));
}

// What a folder that keeps nothing says; a good one says nothing.
TEST_F(CalcMemory, AFolderThatCannotBeMadeOrWrittenIsNamedWithTheReason) {
    std::ofstream(dir.Path() / "plain") << "not a folder";
    fs::path under = dir.Path() / "plain" / "ti86";
    EXPECT_EQ(Memory(under).Problem(), "cannot create " + under.string() + ": Not a directory");
    EXPECT_EQ(Memory(dir.Path() / "plain").Problem(),
              "cannot write " + (dir.Path() / "plain" / "lcd.bin").string() + ": Not a directory");
    EXPECT_EQ(Memory(folder).Problem(), "");
}

} // namespace
