// The link's notice: one at a time in its area between the panes, and there until the user does
// something or the next conversation begins, however long its own conversation goes on.
#include "parallel/calc.h"
#include "state/signals.h"
#include "tests/support/link_rig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::LinkRig;

// Its two rows, columns 32 to 46.
std::vector<std::string> Area(const LinkRig &rig) {
    return {rig.Text(32, 6, 15), rig.Text(32, 7, 15)};
}

const std::vector<std::string> Blank{std::string(15, ' '), std::string(15, ' ')};

// Each notice in place of the one before, however long that was.
TEST(Notice, TakesTheWholeAreaFromTheOneBefore) {
    struct Case {
        std::vector<Cause> shown;
        std::vector<std::string> area;
    } cases[] = {
        {{Cause::NoRoom}, {"  memory full  ", std::string(15, ' ')}},
        {{Cause::NoRoom, Cause::NoAnswer}, {"    TIMEOUT    ", std::string(15, ' ')}},
        {{Cause::NoSuchVariable, Cause::NoAnswer}, {"    TIMEOUT    ", std::string(15, ' ')}},
        {{Cause::NoSuchVariable}, {"    no such    ", "   variable    "}},
        {{Cause::NoSuchVariable, Cause::NoRoom}, {"  memory full  ", std::string(15, ' ')}},
    };
    for (const Case &c : cases) {
        LinkRig rig;
        for (Cause notice : c.shown)
            ShowNotice(notice);
        EXPECT_EQ(Area(rig), c.area);
        EXPECT_EQ(LastNotice, c.shown.back());
    }
}

// Every cause has its row, once, with a notice that fits its area and words for the command line;
// the notice shown is the row's.
TEST(Causes, EachHasItsNoticeAndItsWords) {
    EXPECT_EQ(CauseTexts().size(), size_t(Cause::ListingFull) + 1);
    for (int value = int(Cause::NoAnswer); value <= int(Cause::ListingFull); ++value) {
        Cause cause = Cause(value);
        const CauseText &text = TextOf(cause);
        EXPECT_EQ(text.cause, cause) << value << " has no row";
        EXPECT_NE(std::string(text.words), "") << value;
        LinkRig rig;
        ShowNotice(cause);
        std::vector<std::string> area = Area(rig);
        for (int row = 0; row < 2; ++row) {
            std::string shown = area[size_t(row)];
            shown.erase(0, shown.find_first_not_of(' '));
            shown.erase(shown.find_last_not_of(' ') + 1);
            EXPECT_EQ(shown, text.notice[row]) << value;
        }
        EXPECT_NE(std::string(text.notice[0]), "") << value;
    }
}

// What may come after a notice, and whether the notice is still there afterwards.
TEST(Notice, StaysUntilTheUserOrTheNextConversation) {
    struct Step {
        const char *name;
        std::function<void()> run;
        bool stays;
    };
    const Step steps[] = {
        {"its conversation goes on",
         [] {
             Tx(1);
             Rx(1);
             Tx(0);
             Rx(0);
         },
         true},
        {"its conversation ends", [] { EndLink(0); }, true},
        {"the lamps go out after it",
         [] {
             EndLink(0);
             Tx(0);
             Rx(0);
         },
         true},
        {"the next conversation sends",
         [] {
             EndLink(0);
             Tx(1);
         },
         false},
        {"the next conversation receives",
         [] {
             EndLink(0);
             Rx(1);
         },
         false},
        {"the user clicks or types",
         [] {
             EndLink(0);
             EraseNotice();
         },
         false},
        {"the user acts while it is under way", [] { EraseNotice(); }, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        LinkRig rig;
        Tx(1);
        TimeOut();
        step.run();
        const std::vector<std::string> stays{"    TIMEOUT    ", Blank[1]};
        EXPECT_EQ(Area(rig), step.stays ? stays : Blank);
    }
}

} // namespace
