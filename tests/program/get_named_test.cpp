// Getting a variable known by its name alone: it is asked for straight away, and its type and
// size come with the calculator's answer. One the calculator does not hold, or whose file is not
// to be written, costs that one exchange, and the calculator takes the next request at once.
#include "cables/virtual_ti86.h"
#include "parallel/calc.h"
#include "state/front_end.h"
#include "state/state.h"
#include "tests/support/link_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "tests/support/ti86_session.h"
#include "transfer/transfer.h"
#include "transfer/varfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

using testsupport::Abc;
using testsupport::Str;
using testsupport::VarFile;
using testsupport::X;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

// Names each file as the window does, in folder, and leaves one that exists; nobody sits at it.
struct Naming : FrontEnd {
    std::string folder = ".";
    Answers HowAnswered() override { return Answers::Keep; }
    ::Naming NameOffer(const VarType &var, char *name, size_t size) override {
        char file[PathMax];
        VarFileName(var, file, sizeof file);
        std::snprintf(name, size, "%s/%s", folder.c_str(), file);
        return fs::exists(name) ? ::Naming::Skipped : ::Naming::Named;
    }
};

struct GetNamedTest : ::testing::Test {
    testsupport::TempDir dir;
    testsupport::WorkIn cwd{Made(dir.Path() / "pc")};
    testsupport::LinkRig rig;
    cables::VirtualTi86 *calc = nullptr;
    Naming front;

    GetNamedTest() {
        auto ti86 = testsupport::CalculatorHolding(rig.clock, dir.Path() / "calc", {X, Abc, Str});
        calc = ti86.get();
        rig.machine.ports.Attach(1, testsupport::LinkRig::Lpt1, std::move(ti86), "virtual TI-86");
        Out = testsupport::LinkRig::Lpt1;
        In = Out + 1;
        UseFrontEnd(front);
    }
    ~GetNamedTest() override { ResetState(); }

    static fs::path Made(const fs::path &folder) {
        fs::create_directories(folder);
        return folder;
    }
    Bytes Read(const std::string &name) const {
        return testsupport::ReadBytes(dir.Path() / "pc" / name);
    }
};

TEST_F(GetNamedTest, AsksStraightAwayAndTakesTypeAndSizeFromTheAnswer) {
    Outcome got = GetNamed("ABC");
    ASSERT_TRUE(got);
    ASSERT_EQ(got.items.size(), 1u);
    EXPECT_EQ(got.items[0].result, Result::Written);
    EXPECT_EQ(got.items[0].path, "./ABC.86p");
    EXPECT_EQ(Read("ABC.86p"), VarFile({Abc}));
    EXPECT_EQ(calc->PacketsSent(), 4u) << "ACK, VAR, ACK and DATA: no listing";
}

TEST_F(GetNamedTest, WhatIsNotTakenLeavesTheCalculatorReadyForTheNext) {
    struct Case {
        const char *name;
        const char *folder;
        Result result;
        Cause cause;
        size_t mostBytes; // on the wire for it: its one exchange, or nothing
    } cases[] = {
        {"NOPE", ".", Result::Failed, Cause::NoSuchVariable, 40},
        {"LONGERTHAN8", ".", Result::Failed, Cause::NoSuchVariable, 0}, // no calculator's name
        {"X", ".", Result::Skipped, Cause::None, 40},                   // X.86n is there
        {"X", "missing", Result::Failed, Cause::CannotWrite, 40},
    };
    testsupport::WriteBytes(dir.Path() / "pc" / "X.86n", {9});
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.folder);
        front.folder = c.folder;
        calc->SetFaults({});
        Outcome got = GetNamed(c.name);
        ASSERT_EQ(got.items.size(), 1u);
        EXPECT_EQ(got.items[0].result, c.result);
        EXPECT_EQ(got.items[0].cause, c.cause);
        EXPECT_LE(calc->BytesMoved(), c.mostBytes);
        EXPECT_EQ(Read("X.86n"), Bytes{9});
        EXPECT_FALSE(fs::exists(dir.Path() / "pc" / "NOPE.86n"));
        front.folder = ".";
        uint64_t start = rig.clock.Micros();
        EXPECT_TRUE(GetNamed("STR"));
        EXPECT_LT(rig.clock.Micros() - start, 100'000u) << "the calculator did not wait to give up";
        EXPECT_EQ(Read("STR.86s"), VarFile({Str}));
        fs::remove(dir.Path() / "pc" / "STR.86s");
    }
}

} // namespace
