#pragma once
// A built program run as a shell runs it, for tests of the executables themselves.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

using Lines = std::vector<std::string>;

// A program's output a line an element, without the new-lines.
Lines SplitLines(const std::string &text);

struct ProgramRun {
    int status = -1; // the exit status; -1 when it did not end in time (it is killed)
    int signal = 0;  // the signal that ended it, if one did
    std::string out, err;
};

struct RunOptions {
    int limitSeconds = 60;      // a program still running then is killed
    bool errOnTerminal = false; // standard error a terminal, as in a shell's window
    // When set, the program is sent signal once signalWhen() holds (asked every 10 ms).
    std::function<bool()> signalWhen;
    int signal = 0;
    // When set, given what the program has written on standard error so far, every 10 ms while
    // it runs (not when standard error is a terminal).
    std::function<void(const std::string &)> watchErr;
};

// Starts argv (its program first) in folder, the environment changed by env (an empty value
// removes the variable), its standard streams the descriptors given. All the child needs is made
// before the fork: another thread may hold an allocator's lock at that moment, and a sanitizer's
// is never given back in the child.
pid_t Launch(const std::vector<std::string> &argv, const std::filesystem::path &folder,
             const std::map<std::string, std::string> &env, int in, int out, int err);
// The same, its standard streams /dev/null.
pid_t Launch(const std::vector<std::string> &argv, const std::filesystem::path &folder,
             const std::map<std::string, std::string> &env);

// Runs program with args in folder, the environment changed by env (an empty value removes the
// variable).
ProgramRun RunProgram(const std::string &program, const std::vector<std::string> &args,
                      const std::filesystem::path &folder,
                      const std::map<std::string, std::string> &env, RunOptions options = {});

} // namespace testsupport
