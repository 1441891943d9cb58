// run.sh, the README's first command, on a tree of its own whose build is a stand-in that says
// where it was started.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

void Script(const fs::path &file, const std::string &text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n" << text;
    fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
}

// Gets and captures land in the folder the window starts in: the user's, not the tree's.
TEST(RunScript, StartsTheWindowWhereItWasRun) {
    testsupport::TempDir dir;
    fs::path tree = dir.Path() / "tree", user = dir.Path() / "user";
    fs::create_directories(user);
    fs::create_directories(tree);
    fs::copy_file(fs::path(TARVIK_TREE) / "run.sh", tree / "run.sh");
    Script(tree / "scripts/setup.sh", "exit 0\n");
    Script(tree / "build/tarvik", "pwd; echo \"$@\"\n");
    testsupport::ProgramRun run =
        testsupport::RunProgram("/bin/bash", {"../tree/run.sh", "list", "-d", "x"}, user, {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, user.string() + "\nlist -d x\n");
}

} // namespace
