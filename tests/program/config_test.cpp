// tarvik.ini: the values read at start-up and written back, and a file that cannot be kept.
#include "shell/config.h"
#include "state/state.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The start values in the layout WriteConfig uses: a label on one line, its value on the next, and
// no line end after the last 0.
const std::string Defaults =
    "[Timeout Delay]\n73\n[Search Pattern]\n*.*\n[Lpt#]\n1\n[Trans Delay]\n0";

class ConfigTest : public ::testing::Test {
  protected:
    // DirStr names the file that ReadConfig and WriteConfig work on. It is set after ResetState,
    // here and wherever a test resets the state to read again.
    ConfigTest() {
        ResetState();
        strcpy(DirStr, Path().c_str());
    }
    std::string Path() const { return (dir.Path() / "tarvik.ini").string(); }
    // Binary mode keeps line ends and the byte order mark as given. The stream is a temporary, so
    // the file is closed and complete when the statement ends.
    void Put(const std::string &text) const { std::ofstream(Path(), std::ios::binary) << text; }
    // Gives an empty string for a missing file as well as for an empty one, so a test that must
    // tell them apart checks for the file itself.
    std::string Written() const {
        std::ostringstream text;
        text << std::ifstream(Path(), std::ios::binary).rdbuf();
        return text.str();
    }

    testsupport::Session s; // the file is opened by the PC's DOS
    testsupport::TempDir dir;
};

TEST_F(ConfigTest, NoFileKeepsTheStartValuesAndSearchesEverything) {
    ReadConfig();
    EXPECT_EQ(TimeDelay, 73);
    EXPECT_STREQ(SearchPattern, "*.*");
    EXPECT_EQ(LptPort, 1);
    EXPECT_EQ(TransDelay, 0);
    // Reading does not create the file.
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(ConfigTest, DefaultsAreWrittenAsEightLinesWithoutAFinalLineEnd) {
    ReadConfig();
    WriteConfig();
    EXPECT_EQ(Written(), Defaults);
    EXPECT_EQ(Sup, nullptr);
}

// A file that stopped the read before the pattern leaves it empty for the run; what is written
// back must read as a pattern again, not take the next line's "[Lpt#]" for one.
TEST_F(ConfigTest, AnEmptyPatternIsNotWrittenBackToBreakTheNextStart) {
    // The text fails at the first label, so the timeout keeps 73 and the pattern is left empty.
    Put("garbled");
    ReadConfig();
    EXPECT_STREQ(SearchPattern, "");
    WriteConfig();
    EXPECT_EQ(Written(), Defaults);
    // Clears the state, so the pattern checked below can come only from the file and not from the
    // run before.
    ResetState();
    strcpy(DirStr, Path().c_str());
    ReadConfig();
    EXPECT_STREQ(SearchPattern, "*.*");
}

// What is written back reads as the file that was read.
TEST_F(ConfigTest, AnEmptyPatternLineIsWrittenBackAsOneThatReadsTheSame) {
    // The byte order mark is skipped on reading and is not written back. The empty pattern line
    // reads as *.*, and that is what the new file holds.
    Put("\xEF\xBB\xBF[Timeout Delay]\n30\n[Search Pattern]\n\n[Lpt#]\n2\n[Trans Delay]\n5");
    ReadConfig();
    WriteConfig();
    EXPECT_EQ(Written(), "[Timeout Delay]\n30\n[Search Pattern]\n*.*\n[Lpt#]\n2\n[Trans Delay]\n5");
}

// A blank line an editor left before the pattern loses none of the settings at exit.
TEST_F(ConfigTest, ABlankLineBeforeThePatternIsWrittenBackWithoutIt) {
    Put("[Timeout Delay]\n30\n[Search Pattern]\n\n*.86?\n[Lpt#]\n2\n[Trans Delay]\n5");
    ReadConfig();
    WriteConfig();
    EXPECT_EQ(Written(),
              "[Timeout Delay]\n30\n[Search Pattern]\n*.86?\n[Lpt#]\n2\n[Trans Delay]\n5");
}

TEST_F(ConfigTest, NumbersAreWrittenSignedAndReadBackToTheSameBits) {
    // TimeDelay is an unsigned 16-bit value but is written as a signed one: 40000 - 65536 =
    // -25536. Reading -25536 into the same 16 bits gives 40000 again. The negative port and delay
    // go through without being brought into range.
    TimeDelay = 40000;
    LptPort = -2;
    TransDelay = -5;
    strcpy(SearchPattern, "*.86p");
    WriteConfig();
    EXPECT_EQ(Written(),
              "[Timeout Delay]\n-25536\n[Search Pattern]\n*.86p\n[Lpt#]\n-2\n[Trans Delay]\n-5");
    ResetState();
    strcpy(DirStr, Path().c_str());
    ReadConfig();
    EXPECT_EQ(TimeDelay, 40000);
    EXPECT_EQ(LptPort, -2);
    EXPECT_EQ(TransDelay, -5);
    EXPECT_STREQ(SearchPattern, "*.86p");
}

// A file's text and the four settings expected after reading it; a setting the read did not reach
// is expected at its start value.
struct ReadCase {
    const char *name;
    std::string text;
    uint16_t timeDelay;
    const char *pattern;
    int lptPort;
    int transDelay;
};

class ConfigRead : public ConfigTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ConfigRead, TakesTheValuesUpToTheFirstMismatch) {
    // The fixture has just reset the state, so whatever the text does not supply shows its start
    // value, or an empty pattern.
    Put(GetParam().text);
    ReadConfig();
    EXPECT_EQ(TimeDelay, GetParam().timeDelay);
    EXPECT_STREQ(SearchPattern, GetParam().pattern);
    EXPECT_EQ(LptPort, GetParam().lptPort);
    EXPECT_EQ(TransDelay, GetParam().transDelay);
    EXPECT_EQ(Sup, nullptr);
}

// The pattern tells how far a read got. If it stops before the pattern's label is matched, the
// pattern is empty; if the label matches but no pattern follows, it is *.*. So a file ending after
// the timeout gives "", and one ending after "[Search Pattern]" gives "*.*". White space in labels
// does not count, and a pattern keeps at most eleven characters. Port 7 and delay 5000 are taken
// as they stand; the step buttons bring such values back into range.
const ReadCase ReadCases[] = {
    {"AllFour", "[Timeout Delay]\n200\n[Search Pattern]\n*.86?\n[Lpt#]\n2\n[Trans Delay]\n15", 200,
     "*.86?", 2, 15},
    {"CrLfLineEnds",
     "[Timeout Delay]\r\n9\r\n[Search Pattern]\r\nA*.*\r\n[Lpt#]\r\n3\r\n[Trans Delay]\r\n999\r\n",
     9, "A*.*", 3, 999},
    {"NoWhitespaceAnywhere", "[TimeoutDelay]12[SearchPattern]*.86? [Lpt#]2[TransDelay]5", 12,
     "*.86?", 2, 5},
    {"TabsAndBlankLines",
     "[Timeout\tDelay]\n\n\t 5\n[Search  Pattern] x.y\t\n\n[Lpt#]\t+2 [Trans\nDelay] -7", 5, "x.y",
     2, -7},
    {"EndsAfterThePattern", "[Timeout Delay]\n30\n[Search Pattern]\n*.86p\n", 30, "*.86p", 1, 0},
    {"EndsBeforeThePattern", "[Timeout Delay]\n30\n[Search Pattern]\n", 30, "*.*", 1, 0},
    {"BlankLineBeforeThePattern",
     "[Timeout Delay]\n30\n[Search Pattern]\n\n*.86?\n[Lpt#]\n2\n[Trans Delay]\n5", 30, "*.86?", 2,
     5},
    {"BlankLinesWithCrLfBeforeThePattern",
     "[Timeout Delay]\r\n30\r\n[Search Pattern]\r\n \r\n\r\n*.86?\r\n[Lpt#]\r\n2\r\n[Trans "
     "Delay]\r\n5",
     30, "*.86?", 2, 5},
    {"LabelRightAfterTheEmptyPattern",
     "[Timeout Delay]\n30\n[Search Pattern] [Lpt#]2\n[Trans Delay]\n5", 30, "*.*", 2, 5},
    {"EmptyPatternLineSearchesEverything",
     "[Timeout Delay]\n30\n[Search Pattern]\n\n[Lpt#]\n2\n[Trans Delay]\n5", 30, "*.*", 2, 5},
    {"EmptyPatternLineWithCrLf",
     "[Timeout Delay]\r\n30\r\n[Search Pattern]  \r\n\r\n[Lpt#]\r\n2\r\n[Trans Delay]\r\n5", 30,
     "*.*", 2, 5},
    {"ByteOrderMark", "\xEF\xBB\xBF[Timeout Delay]\n30\n[Search Pattern]\n*.86p\n[Lpt#]\n2", 30,
     "*.86p", 2, 0},
    {"FirstLineIsNotTheTimeoutLabel",
     "[Timeout]\n30\n[Search Pattern]\n*.86p\n[Lpt#]\n2\n[Trans Delay]\n5", 73, "", 1, 0},
    {"BlankLinesBeforeTheFirstLabel", "\r\n \n[Timeout Delay]\n30", 30, "", 1, 0},
    {"TimeoutIsNotANumber", "[Timeout Delay]\nabc\n[Search Pattern]\n*.86p", 73, "", 1, 0},
    {"SignWithoutDigits", "[Timeout Delay]\n-\n", 73, "", 1, 0},
    {"WrongPortLabel", "[Timeout Delay]\n30\n[Search Pattern]\n*.86p\n[Lpt]\n2\n[Trans Delay]\n5",
     30, "*.86p", 1, 0},
    {"NegativeTimeoutIsItsSixteenBits", "[Timeout Delay]\n-1\n[Search Pattern]\n*.*", 65535, "*.*",
     1, 0},
    {"PortAndDelayOutOfRangeAreTakenAsRead",
     "[Timeout Delay]\n73\n[Search Pattern]\n*.*\n[Lpt#]\n7\n[Trans Delay]\n5000", 73, "*.*", 7,
     5000},
    {"ElevenCharacterPatternIsWhole",
     "[Timeout Delay]\n73\n[Search Pattern]\nABCDEFGH.86\n[Lpt#]\n3", 73, "ABCDEFGH.86", 3, 0},
    {"LongerPatternIsCutAndTheRestStillRead",
     "[Timeout Delay]\n73\n[Search Pattern]\nABCDEFGHIJKLMNOPQRSTUVWXYZ\n[Lpt#]\n3\n[Trans "
     "Delay]\n4",
     73, "ABCDEFGHIJK", 3, 4},
    {"EmptyFile", "", 73, "", 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Config, ConfigRead, ::testing::ValuesIn(ReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConfigTest, SomethingThatIsNotAFileIsNeitherReadNorReplaced) {
    // A directory under the file's name exists but cannot be read as settings, nor may writing
    // remove it.
    std::filesystem::create_directory(Path());
    ReadConfig();
    EXPECT_EQ(TimeDelay, 73);
    EXPECT_STREQ(SearchPattern, "*.*") << "as if there were no file";
    WriteConfig();
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
    EXPECT_EQ(Sup, nullptr);
}

TEST_F(ConfigTest, AFileThatMayNotBeWrittenKeepsItsContent) {
    // The mode bits set below do not stop root, so the test would prove nothing there.
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    Put("[Timeout Delay]\n10");
    // The directory itself stays writable, so replacing the file by a rename would still succeed;
    // the check on the content covers that way of writing too.
    chmod(Path().c_str(), 0444);
    ReadConfig();
    // Makes the state differ from the file, so there is a change that a write would have saved.
    LptPort = 2;
    WriteConfig();
    EXPECT_EQ(Written(), "[Timeout Delay]\n10");
}

} // namespace
