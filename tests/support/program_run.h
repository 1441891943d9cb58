#pragma once
// A built program run as a shell runs it, for tests of the executables themselves.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
    int status = -1; // the exit status; -1 when it did not end in time (it is killed)
    std::string out, err;
};

// Runs program with args in folder, the environment changed by env (an empty value removes the
// variable); a program still running after limitSeconds is killed.
ProgramRun RunProgram(const std::string &program, const std::vector<std::string> &args,
                      const std::filesystem::path &folder,
                      const std::map<std::string, std::string> &env, int limitSeconds = 60);

} // namespace testsupport
