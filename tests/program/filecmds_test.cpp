// The PC pane's file commands: deleting files and folders, and making a new folder.
#include "console/console.h"
#include "state/state.h"
#include "tests/support/pane_rig.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using testsupport::PaneRig;

namespace {

// Runs the delete and new-folder commands on a real temporary folder and checks the dialog, the
// folder and the pane's list. SetUp fills the folder and lists it in Local, where the tests mark
// entries. Keys, clicks and screen readings are queued in the host's script before the command is
// called and play in order while it waits for input, so a reading queued between two keys sees the
// screen as it stands between them.
class FileCmdsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.tmp.File("prgm.86p");
        rig.tmp.File("a_name_longer_than_twelve.86p");
        rig.tmp.Dir("empty");
        rig.tmp.File("full/inside.86p");
        ReSearchLocal();
        ReDrawLocal();
    }
    void Select(const std::string &name) {
        // A name that is not listed marks nothing, so the ReSearchLocal that lists it has to come
        // first.
        for (int i = 0; i < NumLocal; i++)
            if (name == Local[i].Name) Local[i].Selected = 1;
    }
    // Records at this point of the script what rows 11 to 13 of the dialog read.
    void Look(std::string &seen) {
        // The step runs later, inside the command, so seen must outlive that call. The rows are 27
        // cells each with a bar between them, so the second starts at offset 28.
        rig.host.Then([this, &seen] {
            seen = rig.Text(20, 11, 27) + "|" + rig.Text(20, 12, 27) + "|" + rig.Text(20, 13, 27);
        });
    }
    // Records at this point of the script the colours of the cells at (col, row).
    void LookColours(std::vector<int> &seen, std::vector<std::pair<int, int>> cells) {
        // cells is copied because the argument is gone by the time the step runs.
        rig.host.Then([this, &seen, cells] {
            for (auto [col, row] : cells)
                seen.push_back(rig.Colour(col, row));
        });
    }
    // 0xDA is the top left corner of a frame in code page 437, and the dialogs have theirs at
    // column 19, row 9.
    bool DialogShown() const { return rig.Text(19, 9, 1) == "\xDA"; }

    PaneRig rig;
};

const std::string Confirm2 =
    "           Delete          |             2             |       selected files?     ";

TEST_F(FileCmdsTest, DeletesAFileAndAnEmptyDirectoryWithoutNotice) {
    Select("prgm.86p");
    Select("empty");
    std::string confirmation, notice;
    std::vector<int> colours;
    Look(confirmation);
    // The cells hold the first character of each row's text: from column 20, Delete begins 11
    // cells on, the count 13 and "selected" 7.
    LookColours(colours, {{31, 11}, {33, 12}, {27, 13}});
    rig.host.Key(13);
    Look(notice); // seen only if the command still waits after the deletion
    DeleteHit();
    EXPECT_EQ(confirmation, Confirm2);
    EXPECT_EQ(colours, (std::vector<int>{3, 4, 3}));
    EXPECT_TRUE(notice.empty()) << notice;
    EXPECT_FALSE(rig.tmp.Exists("prgm.86p"));
    EXPECT_FALSE(rig.tmp.Exists("empty"));
    EXPECT_TRUE(rig.tmp.Exists("full"));
    EXPECT_FALSE(DialogShown());
    for (int i = 0; i < NumLocal; i++)
        EXPECT_EQ(Local[i].Selected, 0);
}

// The pane shows a\b.86p as a_b~1.86p, a_b.86p being taken: deleting it reaches that file alone.
TEST_F(FileCmdsTest, ANameShownInItsDosFormDeletesThatFile) {
    rig.tmp.File("a\\b.86p");
    rig.tmp.File("a_b.86p");
    // This is a file in folder a, while the first has a backslash within its name; reading that
    // backslash as a separator would delete this one instead.
    rig.tmp.File("a/b.86p");
    ReSearchLocal();
    Select("a_b~1.86p");
    rig.host.Key(13);
    DeleteHit();
    EXPECT_FALSE(rig.tmp.Exists("a\\b.86p"));
    EXPECT_TRUE(rig.tmp.Exists("a_b.86p"));
    EXPECT_TRUE(rig.tmp.Exists("a/b.86p"));
}

TEST_F(FileCmdsTest, ANonEmptyDirectoryIsCountedAndReported) {
    Select("full");
    Select("a_name_longer_than_twelve.86p");
    std::string notice;
    std::vector<int> colours;
    // Confirms the deletion. The notice then counts failures, not selections: two were marked and
    // one, the folder with a file in it, stays.
    rig.host.Key(13);
    Look(notice);
    LookColours(colours, {{26, 11}, {33, 12}, {27, 13}});
    rig.host.Key('q'); // any key closes the notice
    DeleteHit();
    EXPECT_EQ(
        notice,
        "      Unable to Delete     |             1             |       selected files.     ");
    EXPECT_EQ(colours, (std::vector<int>{3, 4, 3}));
    EXPECT_TRUE(rig.tmp.Exists("full/inside.86p"));
    EXPECT_FALSE(rig.tmp.Exists("a_name_longer_than_twelve.86p")); // the whole name was used
    EXPECT_FALSE(DialogShown());
}

TEST_F(FileCmdsTest, OkButtonConfirms) {
    Select("prgm.86p");
    // A point two units inside the OK rectangle, worked out from OC while the script is being
    // queued, not when it plays.
    rig.host.Move(OC[0].x1 + 2, OC[0].y1 + 2);
    rig.host.Press(apps::HeadlessHost::Left);
    rig.host.Release(apps::HeadlessHost::Left);
    DeleteHit();
    EXPECT_FALSE(rig.tmp.Exists("prgm.86p"));
}

TEST_F(FileCmdsTest, CancelLeavesEverythingAndRedrawsTheThumb) {
    for (int i = 0; i < 20; i++)
        rig.tmp.File("f" + std::to_string(i));
    ReSearchLocal();
    LocalTop = 3;
    ReDrawLocal();
    Select("prgm.86p");
    std::string confirmation;
    rig.host.Key('x'); // other keys do nothing
    rig.host.Key('y');
    Look(confirmation);
    rig.host.Key(27);
    DeleteHit();
    EXPECT_EQ(confirmation.substr(0, 27), "           Delete          ");
    EXPECT_TRUE(rig.tmp.Exists("prgm.86p"));
    EXPECT_EQ(LocalTop, 3);
    int selected = 0;
    for (int i = 0; i < NumLocal; i++)
        selected += Local[i].Selected;
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(rig.Text(32, 10 + LocalBox, 2), "\xDB\xDB");
    EXPECT_FALSE(DialogShown());
}

TEST_F(FileCmdsTest, DrivesAloneAreNothingToDelete) {
    Local[0].Selected = 1; // a drive
    // No key is queued, as the command is expected to return without asking.
    DeleteHit();
    EXPECT_FALSE(DialogShown());
}

struct NewDirCase {
    const char *what;
    std::string typed;
    bool fails;
    const char *created; // nullptr when nothing new appears
};

TEST_F(FileCmdsTest, NewDirectory) {
    const NewDirCase cases[] = {
        {"twelve characters", "abcdefghijkl", false, "abcdefghijkl"},
        {"a thirteenth is ignored", "mnopqrstuvwxy", false, "mnopqrstuvwx"},
        {"an existing directory", "empty", true, nullptr},
        {"an existing file", "prgm.86p", true, nullptr},
        {"an empty name", "", true, nullptr},
    };
    const std::string failure = "     Unable to      |      create Directory    ";
    // The cases share one folder and run in order. The strings the script fills live for one
    // round, so the steps must have played by the time NewDirHit returns.
    for (const NewDirCase &c : cases) {
        std::string prompt, notice;
        std::vector<int> promptColours, noticeColours;
        Look(prompt);
        LookColours(promptColours, {{25, 11}, {27, 12}, {40, 12}});
        for (char ch : c.typed)
            rig.host.Key(uint8_t(ch));
        rig.host.Key(13);
        // A failure brings a notice that needs a key of its own; after a success nothing waits for
        // one.
        if (c.fails) {
            rig.host.Then([&] { notice = rig.Text(25, 11, 20) + "|" + rig.Text(20, 12, 26); });
            LookColours(noticeColours, {{30, 11}, {26, 12}});
            rig.host.Key('z'); // closes the notice
        }
        // Starting from 1 makes the return to the top visible, which is expected after a failure
        // too; cancelling keeps the position.
        LocalTop = 1;
        NewDirHit();
        EXPECT_EQ(prompt.substr(0, 27), "     New directory name:   ") << c.what;
        EXPECT_EQ(prompt.substr(28, 27), "       [            ]      ") << c.what;
        EXPECT_EQ(promptColours, (std::vector<int>{3, 8, 8})) << c.what;
        if (c.fails) {
            EXPECT_EQ(notice, failure) << c.what;
            EXPECT_EQ(noticeColours, (std::vector<int>{12, 12})) << c.what;
        }
        if (c.created) {
            EXPECT_TRUE(rig.tmp.Exists(c.created)) << c.what;
        }
        EXPECT_EQ(LocalTop, 0) << c.what;
        EXPECT_FALSE(DialogShown()) << c.what;
    }
    EXPECT_FALSE(rig.tmp.Exists("mnopqrstuvwxy"));
}

TEST_F(FileCmdsTest, NewDirectoryCancelled) {
    rig.host.Key('n');
    rig.host.Key(27);
    int before = NumLocal;
    LocalTop = 1;
    NewDirHit();
    EXPECT_FALSE(rig.tmp.Exists("n"));
    EXPECT_EQ(NumLocal, before);
    EXPECT_EQ(LocalTop, 1);
}

} // namespace
