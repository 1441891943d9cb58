// Variable files: their header, extensions, which files are sent, safe names and how a written
// file replaces the old one or leaves it.
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"
#include "transfer/transfer.h"
#include "transfer/varfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Checks how variable files are laid out, named, chosen and put in place, by reading real files
// back from a temporary directory. The writing calls take no file handle: CreateFile opens one
// shared output, the write calls append to it, and KeepFile or DropFile must end it before the
// result is examined. The checksum is held by the caller and passed along by reference. Directory
// listings show whether a write left anything extra behind.
Bytes ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on.
void WriteAll(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Directory iteration has no set order, so comparing the result directly is sound only while a
// test expects at most one name.
std::vector<std::string> Names(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

// Files are named as DOS names them, so writing them needs the PC.
struct VarFileWriting : ::testing::Test {
    testsupport::Session s;
    testsupport::TempDir dir;
};

TEST(VarFile, HeaderTemplate) {
    const char start[] = "**TI86**\x1A\x0A";
    EXPECT_EQ(0, memcmp(ESHeader, start, 10));
    // The signature takes bytes 0 to 9 and the rest of the 53-byte template must be zero; the data
    // length follows at offset 53.
    for (int i = 10; i < 53; i++)
        EXPECT_EQ(0, ESHeader[i]) << i;
}

// The program ABC (type 12) holding 01 00 41, written as getting writes it.
TEST_F(VarFileWriting, ProgramAbcIs71BytesWithChecksum012A) {
    char name[9] = "ABC";
    VarType abc{0x12, name, 3, 3, 1};
    fs::path path = dir.Path() / "ABC.86p";
    ASSERT_TRUE(CreateFile(path.c_str()));
    uint16_t sum = 0;
    // The length counts the whole entry but not the checksum: 2 + 7 + 2 + 3 = 14, the 0x0E
    // expected below. It stays out of the sum, which starts with the entry itself.
    WriteFileStart(EntrySize(abc, 3));
    WriteEntryStart(abc, 3, sum);
    for (uint8_t byte : {0x01, 0x00, 0x41})
        PutByte(byte, sum);
    // The sum covers both header and data: 0x1F for the first six bytes, 0xC6 for the name, 3 for
    // the repeated length and 0x42 for the data make 0x12A, stored low byte first as 2A 01.
    WriteWord(sum);
    KeepFile();

    Bytes expected(ESHeader, ESHeader + 53);
    Bytes rest = {0x0E, 0x00, 0x07, 0x00, 0x03, 0x00, 0x12, 0x03, 0x41,
                  0x42, 0x43, 0x03, 0x00, 0x01, 0x00, 0x41, 0x2A, 0x01};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(expected, ReadAll(path));
    EXPECT_EQ(71u, expected.size());
}

TEST_F(VarFileWriting, NameOfEightGivesHeaderLengthTwelve) {
    char name[9] = "ABCDEFGH";
    VarType var{0x12, name, 8, 0, 1};
    ASSERT_TRUE(CreateFile((dir.Path() / "E").c_str()));
    uint16_t sum = 0;
    WriteEntryStart(var, 0, sum);
    KeepFile();
    Bytes entry = ReadAll(dir.Path() / "E");
    // Two bytes of header length, the 12 it announces (size 2, type 1, name length 1, name 8) and
    // two of repeated size make 16, with no data after them.
    ASSERT_EQ(16u, entry.size());
    EXPECT_EQ(12, entry[0]);
    EXPECT_EQ(16u, EntrySize(var, 0));
}

// The upper bits of a type cannot simply be masked off: 0x2A and 0x4A share .86e with 0x0A, yet
// 0x29 gives .86q where 0x09 gives .86k.
TEST(VarFile, ExtensionTable) {
    struct Case {
        uint8_t type;
        const char *ext;
    } cases[] = {
        {0x00, ".86n"}, {0x01, ".86c"}, {0x02, ".86v"}, {0x03, ".86v"}, {0x04, ".86l"},
        {0x05, ".86l"}, {0x06, ".86m"}, {0x07, ".86m"}, {0x08, ".86k"}, {0x09, ".86k"},
        {0x0A, ".86e"}, {0x2A, ".86e"}, {0x4A, ".86e"}, {0x0B, ".86q"}, {0x0C, ".86s"},
        {0x0D, ".86d"}, {0x10, ".86d"}, {0x11, ".86i"}, {0x12, ".86p"}, {0x13, ".86q"},
        {0x16, ".86q"}, {0x17, ".86w"}, {0x1B, ".86w"}, {0x1C, ".86q"}, {0x1D, ".86b"},
        {0x1E, ".86q"}, {0x29, ".86q"}, {0x2B, ".86q"}, {0x49, ".86q"}, {0x4B, ".86q"},
        {0x80, ".86q"}, {0xFF, ".86q"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(c.ext, Extension(c.type)) << std::hex << int(c.type);
}

// The shortest name accepted has five characters, so AB.86 passes and A.86 does not. The character
// after .86 need not be a letter, but the entry must also be selected and of type 2.
TEST(VarFile, WhichFilesAreSent) {
    struct Case {
        const char *name;
        uint8_t type, selected;
        bool sent;
    } cases[] = {
        {"PRGM.86P", 2, 1, true},   {"LIST.862", 2, 1, true},  {"A.86", 2, 1, false},
        {"AB.86", 2, 1, true},      {"PRGM.86P", 2, 0, false}, {"PRGM.86P", 1, 1, false},
        {"NOTES.TXT", 2, 1, false}, {"[c]", 0, 1, false},
    };
    for (const Case &c : cases) {
        FileType entry{};
        snprintf(entry.Name, sizeof entry.Name, "%s", c.name);
        entry.Type = c.type;
        entry.Selected = c.selected;
        EXPECT_EQ(c.sent, IsVarFile(entry)) << c.name;
    }
}

// The stated length decides how much is read, not a terminator: a zero inside the name becomes an
// underscore, and a length of 12 is cut to the eight characters there are. Dots may stay, since
// without a separator they cannot lead out of the directory.
TEST(VarFile, SafeNameKeepsTheFileInItsDirectory) {
    struct Case {
        const char name[9];
        uint8_t length;
        const char *base;
    } cases[] = {
        {"ABC", 3, "ABC"},         {"../x", 4, ".._x"},         {"/", 1, "_"},
        {{'A', 0, 'B'}, 3, "A_B"}, {"ABCDEFGH", 8, "ABCDEFGH"}, {"ABCDEFGH", 12, "ABCDEFGH"},
        {"..\\x", 4, ".._x"},      {"C:X", 3, "C_X"},
    };
    for (const Case &c : cases) {
        char name[9];
        memcpy(name, c.name, 9);
        VarType var{0x12, name, c.length, 0, 1};
        char base[BaseNameSize];
        SafeName(var, base);
        EXPECT_STREQ(c.base, base);
    }
}

TEST_F(VarFileWriting, KeptFileReplacesTheOldOne) {
    fs::path path = dir.Path() / "X.86n";
    WriteAll(path, "old contents");
    ASSERT_TRUE(CreateFile(path.c_str()));
    EXPECT_EQ(12u, ReadAll(path).size()); // untouched while the new one is written
    WriteWord(0x4241);
    KeepFile();
    EXPECT_EQ((Bytes{0x41, 0x42}), ReadAll(path));
    // A single name left also shows that no working file remains beside the result.
    EXPECT_EQ(std::vector<std::string>{"X.86n"}, Names(dir.Path()));
}

TEST_F(VarFileWriting, DroppedFileLeavesTheOldOne) {
    fs::path path = dir.Path() / "X.86n";
    WriteAll(path, "old");
    ASSERT_TRUE(CreateFile(path.c_str()));
    WriteWord(0x4241);
    DropFile();
    EXPECT_EQ((Bytes{'o', 'l', 'd'}), ReadAll(path));
    EXPECT_EQ(std::vector<std::string>{"X.86n"}, Names(dir.Path()));
}

TEST_F(VarFileWriting, DroppedNewFileLeavesNothing) {
    ASSERT_TRUE(CreateFile((dir.Path() / "X.86n").c_str()));
    WriteWord(1);
    DropFile();
    EXPECT_TRUE(Names(dir.Path()).empty());
}

// A group file whose last entry was taken out again ends where the writing stands.
TEST_F(VarFileWriting, KeptFileEndsWhereTheWritingStands) {
    fs::path path = dir.Path() / "G.86g";
    ASSERT_TRUE(CreateFile(path.c_str()));
    for (int i = 0; i < 5; i++)
        WriteWord(0x3131);
    // Ten bytes are written, then two more at offset 4, so the position ends at 6. KeepFile must
    // cut off the four older bytes after it.
    fseek(Sup, 4, SEEK_SET);
    WriteWord(0x3232);
    KeepFile();
    EXPECT_EQ((Bytes{'1', '1', '1', '1', '2', '2'}), ReadAll(path));
}

TEST_F(VarFileWriting, ReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    testsupport::TempDir dir;
    fs::path path = dir.Path() / "X.86n";
    WriteAll(path, "old");
    // The directory itself stays writable, so renaming a new file over this one would succeed; the
    // refusal has to come from looking at the old file's own permissions.
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_FALSE(CreateFile(path.c_str()));
    EXPECT_EQ(std::vector<std::string>{"X.86n"}, Names(dir.Path()));
}

TEST_F(VarFileWriting, DirectoryOfTheNameIsNotReplaced) {
    dir.Dir("D.86g");
    // The refusal comes at creation, before any data is written, so neither KeepFile nor DropFile
    // follows.
    EXPECT_FALSE(CreateFile((dir.Path() / "D.86g").c_str()));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "D.86g"));
    EXPECT_EQ(std::vector<std::string>{"D.86g"}, Names(dir.Path()));
}

} // namespace
