// The link plan: its words and assignments, items not understood, TARVIK_LINK against the link
// file.
#include "tests/support/temp_dir.h"
#include "wiring/link_plan.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using wiring::Assignment;
using wiring::LinkPlan;
using Kind = Assignment::Kind;
using Mode = LinkPlan::Mode;

// Builds the assignment a parsed item should give. The defaults match items that leave parts out:
// 9600 baud for a tty without @BAUD, and number 0 for kinds that have none. A plain silver means
// the first cable, so its number 1 has to be passed.
Assignment Assigned(Kind kind, int number = 0, std::string path = "", unsigned baud = 9600) {
    Assignment cable;
    cable.kind = kind;
    cable.number = number;
    cable.path = std::move(path);
    cable.baud = baud;
    return cable;
}

// lpt counts from 0, so lpt[0] is LPT1. A port not passed keeps a default Assignment, as a port
// the text does not mention should.
LinkPlan Plan(Mode mode, Assignment lpt1 = {}, Assignment lpt2 = {}, Assignment lpt3 = {}) {
    LinkPlan plan;
    plan.mode = mode;
    plan.lpt[0] = std::move(lpt1);
    plan.lpt[1] = std::move(lpt2);
    plan.lpt[2] = std::move(lpt3);
    return plan;
}

TEST(LinkPlan, ReadsWordsAndAssignments) {
    struct Case {
        const char *text;
        LinkPlan plan;
    };
    // Empty text means auto, while assignments alone give Mode::None, so ports not named stay
    // empty. A mode word beside assignments applies to the rest. Commas and line breaks both
    // separate items, and a later item for the same port wins: parport2 then virtual leaves
    // virtual. A # ends its line even inside an item, so in the last row lpt3=virtual is never
    // read.
    const Case cases[] = {
        {"", Plan(Mode::Auto)},
        {"virtual", Plan(Mode::Virtual)},
        {"parport", Plan(Mode::Parport)},
        {"lpt1=parport0,lpt2=silver,lpt3=gray:/dev/ttyUSB0",
         Plan(Mode::None, Assigned(Kind::Parport, 0), Assigned(Kind::Silver, 1),
              Assigned(Kind::Gray, 0, "/dev/ttyUSB0"))},
        {"lpt2=silver:2", Plan(Mode::None, {}, Assigned(Kind::Silver, 2))},
        {"lpt3=gray:/dev/ttyACM0@115200",
         Plan(Mode::None, {}, {}, Assigned(Kind::Gray, 0, "/dev/ttyACM0", 115200))},
        {"lpt1=black:/dev/ttyS0", Plan(Mode::None, Assigned(Kind::Black, 0, "/dev/ttyS0"))},
        {"lpt2=virtual, lpt3=none\n",
         Plan(Mode::None, {}, Assigned(Kind::Virtual), Assigned(Kind::None))},
        {"lpt3=gray:/dev/ttyUSB0,auto",
         Plan(Mode::Auto, {}, {}, Assigned(Kind::Gray, 0, "/dev/ttyUSB0"))},
        {"lpt1=parport2\nlpt1=virtual", Plan(Mode::None, Assigned(Kind::Virtual))},
        // No cable anywhere, or none but the one assigned.
        {"none", Plan(Mode::None)},
        {"none,lpt2=virtual", Plan(Mode::None, {}, Assigned(Kind::Virtual))},
        // A link file with comments and blank lines.
        {"# the cables on this desk\n\nlpt1=silver  # the USB one\n  \n#lpt2=virtual\nvirtual\n",
         Plan(Mode::Virtual, Assigned(Kind::Silver, 1))},
        {"lpt2=black:/dev/ttyS0#, lpt3=virtual",
         Plan(Mode::None, {}, Assigned(Kind::Black, 0, "/dev/ttyS0"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream errors;
        EXPECT_EQ(wiring::ParseLinkPlan(c.text, "TARVIK_LINK", errors), c.plan);
        EXPECT_EQ(errors.str(), "");
    }
}

TEST(LinkPlan, EachItemNotUnderstoodIsOneLineAndLeftOut) {
    // Each fails in its own way: a port outside 1 to 3, a SilverLink number below 1, a missing tty
    // or baud rate, a baud rate of 0, a wrong separator, or an unknown word. The largest 32-bit
    // int is 2147483647, so parport2147483648 is just one too many.
    const char *bad[] = {"lpt4=virtual", "lpt1=silver:0", "lpt1=gray:", "lpt1=gray:/dev/x@",
                         "lpt2=parportX", "lpt1:virtual", "lpt1=black:", "serial", "lpt1=silver:x",
                         "lpt=virtual", "lpt1=gray:/dev/x@0",
                         // Numbers beyond an int, which would turn negative.
                         "lpt1=silver:2999999999", "lpt1=parport2147483648"};
    for (const char *item : bad) {
        SCOPED_TRACE(item);
        std::ostringstream errors;
        // The good item after the bad one shows that the rest of the plan still counts. It also
        // keeps the plan from being one of which nothing is understood, which is reported
        // differently.
        LinkPlan plan = wiring::ParseLinkPlan(std::string(item) + ",lpt2=virtual", "link", errors);
        EXPECT_EQ(plan, Plan(Mode::None, {}, Assigned(Kind::Virtual)));
        EXPECT_EQ(errors.str(),
                  "tarvik: link: not understood, left out: " + std::string(item) + "\n");
    }
}

// A plan of which nothing is understood wires nothing, rather than a guess a script would take
// for the cable meant; a port's cable given without the port says how to give it.
TEST(LinkPlan, NothingUnderstoodIsNotReadable) {
    // Closes the report once per plan, after the lines for the single items, however many of those
    // there are.
    const std::string forms = "tarvik: TARVIK_LINK: nothing understood, so no port is wired; "
                              "write auto, virtual, parport or none, or lpt1= to lpt3= with "
                              "parportN, silver, silver:N, gray:TTY, gray:TTY@BAUD, black:TTY, "
                              "virtual or none, separated by commas\n";
    // Only an item that would be right with a port before it gets the LPT1 hint: gray:/dev/pts/4
    // and silver do, bogus and lpt9=virtual do not. As nothing remains of these plans, the lines
    // do not say "left out".
    struct Case {
        const char *text;
        std::string errors;
    } cases[] = {
        {"bogus", "tarvik: TARVIK_LINK: not understood: bogus\n" + forms},
        {"gray:/dev/pts/4", "tarvik: TARVIK_LINK: not understood: gray:/dev/pts/4; for LPT1 write "
                            "lpt1=gray:/dev/pts/4\n" +
                                forms},
        {"silver, lpt9=virtual",
         "tarvik: TARVIK_LINK: not understood: silver; for LPT1 write lpt1=silver\n"
         "tarvik: TARVIK_LINK: not understood: lpt9=virtual\n" +
             forms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream errors;
        EXPECT_FALSE(wiring::ParseLinkPlan(c.text, "TARVIK_LINK", errors).readable);
        EXPECT_EQ(errors.str(), c.errors);
    }
    std::ostringstream errors;
    // One word understood is enough to keep the plan: virtual applies, and the other item is now
    // "left out", still with its hint.
    LinkPlan plan = wiring::ParseLinkPlan("gray:/dev/pts/4,virtual", "TARVIK_LINK", errors);
    EXPECT_EQ(plan, Plan(Mode::Virtual));
    EXPECT_EQ(errors.str(), "tarvik: TARVIK_LINK: not understood, left out: gray:/dev/pts/4; for "
                            "LPT1 write lpt1=gray:/dev/pts/4\n");
    // A text with only a comment has no item to misunderstand, so it differs from one where every
    // item failed.
    EXPECT_TRUE(wiring::ParseLinkPlan("# nothing but a comment\n", "link", errors).readable);
}

TEST(LinkPlan, TheVariableWinsOverTheFile) {
    testsupport::TempDir config;
    wiring::Settings settings;
    settings.configHome = config.Str();
    std::ostringstream errors;
    // With neither a variable nor a file the plan is auto, and the missing file is no error.
    EXPECT_EQ(wiring::ConfiguredLinkPlan(settings, errors), Plan(Mode::Auto));
    // Opening a file for writing does not create its folder, so this has to come first.
    config.Dir("tarvik");
    // The unnamed stream is destroyed at the end of the statement, which writes the text out
    // before the file is read below.
    std::ofstream(config.Path() / "tarvik" / "link") << "lpt2=gray:/dev/ttyUSB1\n";
    EXPECT_EQ(wiring::ConfiguredLinkPlan(settings, errors),
              Plan(Mode::None, {}, Assigned(Kind::Gray, 0, "/dev/ttyUSB1")));
    // The file is still there with its GrayLink; the result has nothing of it, so the two are not
    // merged.
    settings.link = "virtual";
    EXPECT_EQ(wiring::ConfiguredLinkPlan(settings, errors), Plan(Mode::Virtual));
    EXPECT_EQ(errors.str(), "");
}

TEST(LinkPlan, ALinkFileThatCannotBeReadIsNotReadable) {
    // The permission bits do not stop root, so the file would be read and the test would fail.
    if (geteuid() == 0) GTEST_SKIP() << "root may read any file";
    testsupport::TempDir config;
    wiring::Settings settings;
    settings.configHome = config.Str();
    config.Dir("tarvik");
    fs::path file = config.Path() / "tarvik" / "link";
    std::ofstream(file) << "virtual\n";
    // Taken away only after the text is written, since the file could not be opened for writing
    // afterwards.
    fs::permissions(file, fs::perms::none);
    std::ostringstream errors;
    // A file that exists but cannot be opened must not pass for a missing one, which would give
    // auto and wire cables the user may have ruled out.
    EXPECT_FALSE(wiring::ConfiguredLinkPlan(settings, errors).readable);
    EXPECT_EQ(errors.str(), "tarvik: " + file.string() + ": cannot read: Permission denied\n");
}

TEST(LinkPlan, TheFileIsInTheConfigurationFolder) {
    wiring::Settings settings;
    settings.configHome = "/home/someone/.config";
    EXPECT_EQ(wiring::LinkFilePath(settings), "/home/someone/.config/tarvik/link");
    // Without a configuration folder there is no link file; joining the parts anyway would give
    // /tarvik/link, at the root of the file system.
    settings.configHome = "";
    EXPECT_EQ(wiring::LinkFilePath(settings), "");
}

} // namespace
