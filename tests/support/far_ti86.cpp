/*
 * Runs the virtual calculator as a child process with its three standard streams redirected: input
 * and output through pipes, errors into a temporary file. The first line it prints is taken as its
 * path, and later ones are handed out by Event. Stop ends and reaps the child; the destructor
 * calls it before closing the pipes and deleting the file.
 */
#include "tests/support/far_ti86.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The next line from fd, what came before it kept in text; empty when none comes in time.
std::string NextLine(int fd, std::string &text, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (size_t newline; (newline = text.find('\n')) == std::string::npos;) {
        // Worked out anew on each pass, so output arriving in pieces does not extend the time
        // limit.
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           end - std::chrono::steady_clock::now())
                           .count());
        pollfd ready{fd, POLLIN, 0};
        char bytes[4096];
        ssize_t got = 0;
        // A time-out, an error and the end of the output all give an empty string; a partial line
        // stays in text for the next call.
        if (left <= 0 || poll(&ready, 1, left) <= 0 || (got = read(fd, bytes, sizeof bytes)) <= 0)
            return "";
        text.append(bytes, size_t(got));
    }
    size_t newline = text.find('\n');
    std::string line = text.substr(0, newline);
    text.erase(0, newline + 1);
    return line;
}

} // namespace

FarTi86::FarTi86(const std::string &folder, const std::string &faults, unsigned bitMicros,
                 const std::string &trace) {
    errors_ = (std::filesystem::temp_directory_path() / "tarvik-ti86-err-XXXXXX").string();
    int err = mkstemp(errors_.data());
    int in[2], out[2];
    if (err < 0 || pipe(in) != 0 || pipe(out) != 0) return;
    std::string bits = std::to_string(bitMicros);
    // The faults and the trace always named, so none come from the test's environment.
    const char *args[] = {TARVIK_TI86_PROGRAM, "--folder", folder.c_str(), "--bit-us",
                          bits.c_str(),        "--faults", faults.c_str(), "--trace",
                          trace.c_str(),       nullptr};
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // The child must not keep the parent's ends: holding in[1] itself, it would not see its
        // input end when the parent closes it.
        for (int fd : {in[0], in[1], out[0], out[1]})
            close(fd);
        execv(args[0], const_cast<char *const *>(args));
        // _exit skips the exit handlers and buffered output copied from the test program by fork.
        _exit(127);
    }
    close(in[0]);
    // With the parent's copy of the write end closed, reading reports the end once the child is
    // gone.
    close(out[1]);
    close(err);
    in_ = in[1];
    out_ = out[0];
    path_ = NextLine(out_, outText_, 10'000);
}

FarTi86::~FarTi86() {
    Stop(SIGTERM);
    for (int fd : {in_, out_})
        if (fd >= 0) close(fd);
    unlink(errors_.c_str());
}

std::string FarTi86::Errors() const {
    std::ifstream in(errors_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FarTi86::Stop(int signal) {
    // Makes a second call harmless, and keeps -1 from kill, where it would address every process
    // it may signal.
    if (pid_ <= 0) return false;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child killed by the signal did not exit normally, so this is false for it.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void FarTi86::Command(const std::string &line) {
    signal(SIGPIPE, SIG_IGN); // one that has ended fails the test, not the test program
    std::string text = line + "\n";
    [[maybe_unused]] ssize_t written = write(in_, text.data(), text.size());
}

std::string FarTi86::Event(int timeoutMs) {
    return NextLine(out_, outText_, timeoutMs);
}

} // namespace testsupport
