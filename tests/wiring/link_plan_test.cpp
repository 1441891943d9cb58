// The link plan: its words and assignments, items not understood, TARVIK_LINK against the link
// file.
#include "tests/support/temp_dir.h"
#include "wiring/link_plan.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using wiring::Assignment;
using wiring::LinkPlan;
using Kind = Assignment::Kind;
using Mode = LinkPlan::Mode;

Assignment Assigned(Kind kind, int number = 0, std::string path = "", unsigned baud = 9600) {
    Assignment cable;
    cable.kind = kind;
    cable.number = number;
    cable.path = std::move(path);
    cable.baud = baud;
    return cable;
}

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
    const char *bad[] = {"lpt4=virtual", "lpt1=silver:0", "lpt1=gray:", "lpt1=gray:/dev/x@",
                         "lpt2=parportX", "lpt1:virtual", "lpt1=black:", "serial", "lpt1=silver:x",
                         "lpt=virtual", "lpt1=gray:/dev/x@0",
                         // Numbers beyond an int, which would turn negative.
                         "lpt1=silver:2999999999", "lpt1=parport2147483648"};
    for (const char *item : bad) {
        SCOPED_TRACE(item);
        std::ostringstream errors;
        LinkPlan plan = wiring::ParseLinkPlan(std::string(item) + ",lpt2=virtual", "link", errors);
        EXPECT_EQ(plan, Plan(Mode::None, {}, Assigned(Kind::Virtual)));
        EXPECT_EQ(errors.str(),
                  "tarvik: link: not understood, left out: " + std::string(item) + "\n");
    }
    std::ostringstream errors;
    EXPECT_EQ(wiring::ParseLinkPlan("bogus", "TARVIK_LINK", errors), Plan(Mode::Auto))
        << "nothing understood is auto, as no text at all";
}

TEST(LinkPlan, TheVariableWinsOverTheFile) {
    testsupport::TempDir config;
    wiring::Settings settings;
    settings.configHome = config.Str();
    std::ostringstream errors;
    EXPECT_EQ(wiring::ConfiguredLinkPlan(settings, errors), Plan(Mode::Auto));
    config.Dir("tarvik");
    std::ofstream(config.Path() / "tarvik" / "link") << "lpt2=gray:/dev/ttyUSB1\n";
    EXPECT_EQ(wiring::ConfiguredLinkPlan(settings, errors),
              Plan(Mode::None, {}, Assigned(Kind::Gray, 0, "/dev/ttyUSB1")));
    settings.link = "virtual";
    EXPECT_EQ(wiring::ConfiguredLinkPlan(settings, errors), Plan(Mode::Virtual));
    EXPECT_EQ(errors.str(), "");
}

TEST(LinkPlan, TheFileIsInTheConfigurationFolder) {
    wiring::Settings settings;
    settings.configHome = "/home/someone/.config";
    EXPECT_EQ(wiring::LinkFilePath(settings), "/home/someone/.config/tarvik/link");
    settings.configHome = "";
    EXPECT_EQ(wiring::LinkFilePath(settings), "");
}

} // namespace
