#include "tests/support/far_ti86.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

FarTi86::FarTi86(const std::string &folder, const std::string &faults, unsigned bitMicros) {
    errors_ = (std::filesystem::temp_directory_path() / "tarvik-ti86-err-XXXXXX").string();
    int err = mkstemp(errors_.data());
    int out[2];
    if (err < 0 || pipe(out) != 0) return;
    std::string bits = std::to_string(bitMicros);
    // The faults always named, so none come from the test's environment.
    const char *args[] = {TARVIK_TI86_PROGRAM, "--folder", folder.c_str(), "--bit-us",
                          bits.c_str(),        "--faults", faults.c_str(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execv(args[0], const_cast<char *const *>(args));
        _exit(127);
    }
    close(out[1]);
    close(err);
    FILE *lines = fdopen(out[0], "r");
    char line[256];
    if (lines && fgets(line, sizeof line, lines)) {
        path_ = line;
        if (!path_.empty() && path_.back() == '\n') path_.pop_back();
    }
    if (lines) fclose(lines);
}

FarTi86::~FarTi86() {
    Stop(SIGTERM);
    unlink(errors_.c_str());
}

std::string FarTi86::Errors() const {
    std::ifstream in(errors_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FarTi86::Stop(int signal) {
    if (pid_ <= 0) return false;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport
