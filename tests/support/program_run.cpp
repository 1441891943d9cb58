#include "tests/support/program_run.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

std::string Slurp(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The child's side: its folder, streams and environment, then the program.
[[noreturn]] void Exec(const std::vector<std::string> &argv, const fs::path &folder,
                       const std::map<std::string, std::string> &env, const fs::path &out,
                       const std::string &err) {
    for (const auto &[name, value] : env)
        value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0600);
    int nullFd = open("/dev/null", O_RDONLY);
    if (outFd < 0 || errFd < 0 || nullFd < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(nullFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

// A pseudo-terminal's far end, whose name the child opens; -1 when there is none.
int OpenTerminal(std::string &name) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return -1;
    if (grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master)) {
        close(master);
        return -1;
    }
    name = ptsname(master);
    return master;
}

// What is left to read on the terminal once the program has ended.
std::string Drain(int master) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    return text;
}

} // namespace

Lines SplitLines(const std::string &text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

ProgramRun RunProgram(const std::string &program, const std::vector<std::string> &args,
                      const fs::path &folder, const std::map<std::string, std::string> &env,
                      RunOptions options) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string pattern = (fs::temp_directory_path() / "tarvik-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    fs::path streams = pattern, out = streams / "out";
    std::string err = (streams / "err").string();
    int terminal = options.errOnTerminal ? OpenTerminal(err) : -1;
    if (options.errOnTerminal && terminal < 0) return {};

    pid_t child = fork();
    if (child == 0) Exec(argv, folder, env, out, err);
    ProgramRun run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.limitSeconds);
    int status = 0;
    bool signalled = false;
    while (child > 0 && waitpid(child, &status, WNOHANG) == 0) {
        if (options.signalWhen && !signalled && options.signalWhen()) {
            kill(child, options.signal);
            signalled = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (child > 0 && status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (child > 0 && status != -1 && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = Slurp(out);
    if (terminal >= 0) {
        run.err = Drain(terminal);
        close(terminal);
    } else {
        run.err = Slurp(err);
    }
    std::error_code ignored;
    fs::remove_all(streams, ignored);
    return run;
}

} // namespace testsupport
