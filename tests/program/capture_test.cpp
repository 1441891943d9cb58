// The screen capture: the picture as it arrives, its saving as a bitmap read back by a reader
// of our own, the name prompts, and a calculator that does not answer.
#include "cables/virtual_ti86.h"
#include "parallel/calc.h"
#include "tests/support/bitmap_reader.h"
#include "tests/support/disk_full.h"
#include "tests/support/harness.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using cables::VirtualTi86;
using testsupport::Session;
using Bytes = std::vector<uint8_t>;

namespace {

using testsupport::button::Ok;
using testsupport::button::ScrnShot;
constexpr const testsupport::Area &Save = testsupport::button::Cancel;
constexpr uint32_t White = 0xFFFFFF, Black = 0x000000;

// No two neighbouring bytes alike, and no row like the row above or below.
uint8_t Pattern(int y, int c) {
    return uint8_t(y * 7 + c * 29 + 1);
}

bool Dark(int x, int y) {
    return Pattern(y, x / 8) & (0x80 >> x % 8);
}

struct CaptureTest : ::testing::Test {
    testsupport::TempDir dir, calcDir;
    testsupport::WorkIn cwd{dir.Path()};
    Session s;
    VirtualTi86 *calc = nullptr;

    CaptureTest() {
        auto ti86 = std::make_unique<VirtualTi86>(s.clock(), calcDir.Path().string());
        calc = ti86.get();
        s.machine().ports.Attach(1, 0x378, std::move(ti86), "virtual TI-86");
        for (int y = 0; y < 64; y++)
            for (int c = 0; c < 16; c++)
                calc->Lcd()[size_t(y * 16 + c)] = Pattern(y, c);
    }

    uint8_t Pixel(int x, int y) { return s.machine().screen.Pixel(x, y); }
    Bytes File(const std::string &name) const { return testsupport::ReadBytes(dir.Path() / name); }

    // The capture, then SAVE and a name typed and accepted.
    Session &SaveAs(const std::string &name) {
        return s.Click(ScrnShot).Click(Save).Type(name).Enter();
    }

    void ExpectCapturedPicture(const Bytes &file) {
        ASSERT_EQ(file.size(), 1086u);
        EXPECT_EQ(file[62], Pattern(63, 0)); // the bottom row comes first
        testsupport::Bitmap bmp;
        std::string error;
        ASSERT_TRUE(testsupport::ReadBitmap(file, bmp, error)) << error;
        EXPECT_EQ(bmp.fileSize, 1086u);
        EXPECT_EQ(bmp.dataOffset, 62u);
        EXPECT_EQ(bmp.infoSize, 40u);
        EXPECT_EQ(bmp.width, 128);
        EXPECT_EQ(bmp.height, 64);
        EXPECT_EQ(bmp.bitsPerPixel, 1);
        EXPECT_EQ(bmp.imageSize, 1024u);
        EXPECT_EQ(bmp.xPixelsPerMetre, 3790);
        EXPECT_EQ(bmp.yPixelsPerMetre, 3780);
        EXPECT_EQ(bmp.palette, (std::vector<uint32_t>{White, Black}));
        int wrong = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 128; x++)
                wrong += bmp.rgb[size_t(y)][size_t(x)] != (Dark(x, y) ? Black : White);
        EXPECT_EQ(wrong, 0);
    }
};

TEST_F(CaptureTest, ShowsThePictureAsItCameAndSavesIt) {
    s.Click(ScrnShot).Then([&] {
        EXPECT_EQ(s.Text(49, 13, 6), " SAVE ");
        int wrong = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 128; x++)
                wrong += Pixel(200 + x, 129 + y) != (Dark(x, y) ? 0 : 7);
        EXPECT_EQ(wrong, 0);
        for (int x = 199; x <= 329; x++)
            EXPECT_TRUE(Pixel(x, 128) == 2 && Pixel(x, 193) == 2) << x;
        for (int y = 128; y <= 193; y++)
            EXPECT_TRUE(Pixel(199, y) == 2 && Pixel(329, y) == 2) << y;
        EXPECT_NE(Pixel(328, 150), 2);
    });
    s.Click(Save).Then([&] {
        EXPECT_EQ(s.Text(26, 11, 15), "Enter filename:");
        EXPECT_EQ(s.Text(26, 13, 16), "(Exclude '.BMP')");
        EXPECT_EQ(s.Text(27, 12, 14), "[            ]");
    });
    s.Type("SHOT").Enter().Then([&] {
        EXPECT_NE(s.Text(49, 13, 6), " SAVE "); // the main screen is back
        EXPECT_EQ(s.Text(36, 6, 7), "       ");
    });
    s.Run(dir.Program());
    ExpectCapturedPicture(File("SHOT.bmp"));
}

// The calculator's screen is acknowledged once its checksum is in, so the link stays in step;
// a checksum that does not match shows the notice that it came damaged.
TEST(CaptureWire, TheDataPacketIsAcknowledged) {
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        testsupport::TempDir dir;
        testsupport::WorkIn cwd{dir.Path()};
        Session s;
        auto scripted = std::make_unique<testsupport::ScriptedPeer>([&](const Bytes &packet) {
            if (packet[1] != SCR) return Bytes{};
            Bytes data = testsupport::DataPacket(DATA, Bytes(1024, 0x0F));
            if (damaged) data.back() ^= 1;
            return testsupport::Concat(testsupport::Header(ACK), data);
        });
        testsupport::ScriptedPeer &peer = *scripted;
        s.machine().ports.Attach(1, 0x378, std::move(scripted), "scripted calculator");
        s.Click(ScrnShot).Then([&] { EXPECT_EQ(s.NoticeText(), damaged ? "damaged" : ""); });
        s.Key('x');
        s.Run(dir.Program());
        EXPECT_EQ(peer.Packets(), (std::vector<Bytes>{{0x06, SCR, 0, 0}, {0x06, ACK, 0, 0}}));
    }
}

TEST_F(CaptureTest, ExistsThenEnterOverwrites) {
    testsupport::WriteBytes(dir.Path() / "SHOT.bmp", {1, 2, 3});
    SaveAs("SHOT").Then([&] {
        EXPECT_EQ(s.Text(30, 10, 6), "Exists");
        EXPECT_EQ(s.Text(27, 12, 14), "[SHOT        ]");
    });
    s.Enter();
    s.Run(dir.Program());
    ExpectCapturedPicture(File("SHOT.bmp"));
}

TEST_F(CaptureTest, ExistsWithAnEditedNameKeepsTheOldFile) {
    testsupport::WriteBytes(dir.Path() / "SHOT.bmp", {1, 2, 3});
    SaveAs("SHOT").Backspace().Type("2").Enter();
    s.Run(dir.Program());
    EXPECT_EQ(File("SHOT.bmp"), (Bytes{1, 2, 3}));
    ExpectCapturedPicture(File("SHO2.bmp"));
}

// Esc at the prompt gives up saving at once: no notice, no wait, the old file as it was.
TEST_F(CaptureTest, EscAtExistsGoesStraightBack) {
    testsupport::WriteBytes(dir.Path() / "SHOT.bmp", {1, 2, 3});
    SaveAs("SHOT").Esc().Then([&] {
        EXPECT_NE(s.Text(24, 14, 21), "Unable to create file");
        EXPECT_NE(s.Text(30, 10, 6), "Exists");
    });
    s.Run(dir.Program());
    EXPECT_EQ(File("SHOT.bmp"), (Bytes{1, 2, 3}));
}

// The empty name gives ".bmp", a hidden name: the "Exists" check still sees it.
TEST_F(CaptureTest, AnExistingDotNameIsAskedAbout) {
    testsupport::WriteBytes(dir.Path() / ".bmp", {1, 2, 3});
    SaveAs("").Then([&] { EXPECT_EQ(s.Text(30, 10, 6), "Exists"); });
    s.Esc();
    s.Run(dir.Program());
    EXPECT_EQ(File(".bmp"), (Bytes{1, 2, 3}));
}

// A typed name is a DOS path, where it is checked and where it is written.
TEST_F(CaptureTest, ATypedNameIsADosPath) {
    struct Case {
        const char *typed, *written;
    } cases[] = {{"sub\\pic", "sub/pic.bmp"}, {"sub/two", "sub/two.bmp"}, {"c:pic", "pic.bmp"}};
    std::filesystem::create_directory(dir.Path() / "sub");
    for (const Case &k : cases)
        SaveAs(k.typed);
    s.Run(dir.Program());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        ExpectCapturedPicture(File(k.written));
        std::filesystem::remove(dir.Path() / k.written);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "sub\\pic.bmp"));
}

TEST_F(CaptureTest, AFileThatCannotBeMadeIsReported) {
    SaveAs("NO/SUCH").Then([&] {
        EXPECT_EQ(s.Text(24, 14, 21), "Unable to create file");
        EXPECT_EQ(s.Attr(24, 14) & 0x0F, 4);
    });
    s.Key('x');
    s.Run(dir.Program());
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "NO"));
}

// The disk fills up while the bitmap is written: said, and neither file nor part of it stays.
TEST_F(CaptureTest, AFileThatCannotBeWrittenIsReported) {
    SaveAs("SHOT").Then([&] { EXPECT_EQ(s.Text(24, 14, 21), "Unable to create file"); });
    s.Key('x');
    {
        testsupport::DiskFull full;
        s.Run(dir.Program());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "SHOT.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / ".SHOT.bmp.part"));
}

// A capture cut short offers no SAVE: its lower button closes, and no file is written.
TEST_F(CaptureTest, AFailedCaptureIsNotSaved) {
    calc->SetFaults({.stopAfterBytes = 300});
    s.Click(ScrnShot).Then([&] { EXPECT_EQ(s.Text(49, 13, 6), "CANCEL"); });
    s.Click(Save).Then([&] {
        EXPECT_NE(s.Text(26, 11, 15), "Enter filename:");
        EXPECT_NE(s.Text(49, 13, 6), "CANCEL") << "the main screen is back";
    });
    s.Run(dir.Program());
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().extension(), ".bmp") << entry.path();
}

TEST_F(CaptureTest, AKeyClosesWithoutSavingAndAStrayPressDoesNothing) {
    s.Click(ScrnShot).ClickCell(30, 11).Then([&] { EXPECT_EQ(s.Text(49, 13, 6), " SAVE "); });
    s.Key('q').Then([&] { EXPECT_NE(s.Text(49, 13, 6), " SAVE "); });
    s.Run(dir.Program());
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().extension(), ".bmp") << entry.path();
}

TEST_F(CaptureTest, OkClosesWithoutSaving) {
    s.Click(ScrnShot).Click(Ok).Then([&] { EXPECT_NE(s.Text(49, 13, 6), " SAVE "); });
    s.Run(dir.Program());
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().extension(), ".bmp") << entry.path();
}

// No answer: the first byte reads 0 and is drawn light grey, and the dialog still waits, with
// nothing to save.
TEST_F(CaptureTest, ASilentCalculatorLeavesOneGreyByte) {
    calc->SetFaults({.absent = true});
    s.Click(ScrnShot).Then([&] {
        EXPECT_EQ(s.Text(36, 6, 7), "TIMEOUT");
        EXPECT_EQ(s.Text(49, 13, 6), "CANCEL");
        for (int x = 200; x < 208; x++)
            EXPECT_EQ(Pixel(x, 129), 7) << x;
        EXPECT_NE(Pixel(208, 129), 7);
    });
    // The notice outlasts the capture; the next key takes it away.
    s.Key('x').Then([&] { EXPECT_EQ(s.Text(36, 6, 7), "TIMEOUT"); });
    s.Key('y').Then([&] { EXPECT_EQ(s.Text(36, 6, 7), "       "); });
    s.Run(dir.Program());
}

} // namespace
