#include "tests/support/temp_dir.h"
#include "wiring/link_plan.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using wiring::Assignment;
using wiring::LinkPlan;
using Kind = Assignment::Kind;

Assignment Assigned(Kind kind, int number = 0, std::string path = "", unsigned baud = 9600) {
    Assignment cable;
    cable.kind = kind;
    cable.number = number;
    cable.path = std::move(path);
    cable.baud = baud;
    return cable;
}

LinkPlan Plan(std::string mode, Assignment lpt1 = {}, Assignment lpt2 = {}, Assignment lpt3 = {}) {
    LinkPlan plan;
    plan.mode = std::move(mode);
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
        {"", Plan("auto")},
        {"virtual", Plan("virtual")},
        {"parport", Plan("parport")},
        {"lpt1=parport0,lpt2=silver,lpt3=gray:/dev/ttyUSB0",
         Plan("none", Assigned(Kind::Parport, 0), Assigned(Kind::Silver, 1),
              Assigned(Kind::Gray, 0, "/dev/ttyUSB0"))},
        {"lpt2=silver:2", Plan("none", {}, Assigned(Kind::Silver, 2))},
        {"lpt3=gray:/dev/ttyACM0@115200",
         Plan("none", {}, {}, Assigned(Kind::Gray, 0, "/dev/ttyACM0", 115200))},
        {"lpt1=black:/dev/ttyS0", Plan("none", Assigned(Kind::Black, 0, "/dev/ttyS0"))},
        {"lpt2=virtual, lpt3=none\n",
         Plan("none", {}, Assigned(Kind::Virtual), Assigned(Kind::None))},
        {"lpt3=gray:/dev/ttyUSB0,auto",
         Plan("auto", {}, {}, Assigned(Kind::Gray, 0, "/dev/ttyUSB0"))},
        {"lpt1=parport2\nlpt1=virtual", Plan("none", Assigned(Kind::Virtual))},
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
        EXPECT_EQ(plan, Plan("none", {}, Assigned(Kind::Virtual)));
        EXPECT_EQ(errors.str(),
                  "tarvik: link: not understood, left out: " + std::string(item) + "\n");
    }
    std::ostringstream errors;
    EXPECT_EQ(wiring::ParseLinkPlan("bogus", "TARVIK_LINK", errors), Plan("auto"))
        << "nothing understood is auto, as no text at all";
}

struct Environment {
    Environment() {
        unsetenv("TARVIK_LINK");
        setenv("XDG_CONFIG_HOME", config.Str().c_str(), 1);
    }
    ~Environment() {
        unsetenv("TARVIK_LINK");
        unsetenv("XDG_CONFIG_HOME");
    }
    void File(const std::string &text) {
        config.Dir("tarvik");
        std::ofstream(config.Path() / "tarvik" / "link") << text;
    }
    testsupport::TempDir config;
};

TEST(LinkPlan, TheVariableWinsOverTheFile) {
    Environment env;
    std::ostringstream errors;
    EXPECT_EQ(wiring::ConfiguredLinkPlan(errors), Plan("auto"));
    env.File("lpt2=gray:/dev/ttyUSB1\n");
    EXPECT_EQ(wiring::ConfiguredLinkPlan(errors),
              Plan("none", {}, Assigned(Kind::Gray, 0, "/dev/ttyUSB1")));
    setenv("TARVIK_LINK", "virtual", 1);
    EXPECT_EQ(wiring::ConfiguredLinkPlan(errors), Plan("virtual"));
    EXPECT_EQ(errors.str(), "");
}

TEST(LinkPlan, TheFileDefaultsToTheHomeConfigFolder) {
    Environment env;
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(wiring::LinkFilePath(), "/home/someone/.config/tarvik/link");
}

} // namespace
