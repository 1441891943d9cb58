#include "apps/png/png.h"
#include "console/console.h"
#include "console/mouse.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

namespace {

using testsupport::Session;

// What the headless host's script does to a program that polls like the real one.
class Script : public ::testing::Test {
  protected:
    Session session;
};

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
    session.Key('a').Key(pc::scan::Delete).Enter();
    std::vector<int> codes;
    for (int code = 0; code != 27;)
        codes.push_back(code = getch());
    EXPECT_EQ(codes, (std::vector<int>{'a', 0, 83, 13, 27}));
}

TEST_F(Script, WaitLetsTheTicksGoBy) {
    std::vector<uint16_t> seen;
    session.Key('x').Wait(18).Then([&] { seen.push_back(BiosTicks()); }).Key('y');
    EXPECT_EQ(getch(), 'x');
    uint16_t start = BiosTicks();
    EXPECT_EQ(getch(), 'y');
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_GE(uint16_t(seen[0] - start), 18);
    EXPECT_LE(uint16_t(seen[0] - start), 20);
}

TEST_F(Script, CheckpointSeesTheScreenOfThatMoment) {
    std::string seen;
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
    session.CtrlDown().Then([&] { seen.push_back(inportb(0x60)); }).CtrlUp().Then([&] {
        seen.push_back(inportb(0x60));
    });
    while (getch() != 27) {
    }
    EXPECT_EQ(seen, (std::vector<int>{0x1D, 0x9D}));
}

TEST(ScriptDeathTest, ProgramThatNeverEndsFailsWithItsScreen) {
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
        gotoxy(80, 24);
        cputs("\x10");
    }
    Session session;
};

TEST_F(Dumps, TextGridHasTwentyFiveLinesOfEighty) {
    std::string text = apps::TextDump(session.machine().screen);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "┌─┐ Tarvik v0.1ß" + std::string(64, ' '));
    EXPECT_EQ(lines[23], std::string(79, ' ') + "►");
    EXPECT_EQ(lines[24], std::string(80, ' '));
}

TEST_F(Dumps, AttributeGridIsHex) {
    std::string attrs = apps::AttrDump(session.machine().screen);
    ASSERT_EQ(attrs.size(), 25u * 161);
    EXPECT_EQ(attrs.substr(0, 6), "1E1E1E");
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
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto colour = [&](int x, int y) {
        const uint8_t *p = &rgb[(y * 640 + x) * 3];
        return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    };
    EXPECT_EQ(colour(Session::CellX(2), 7), pc::Palette[14]); // the frame line, yellow
    EXPECT_EQ(colour(Session::CellX(2), 1), pc::Palette[1]);  // above it, blue
    EXPECT_EQ(colour(Session::CellX(40), Session::CellY(10)), pc::Palette[0]);
}

} // namespace
