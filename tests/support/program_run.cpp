/*
 * Starts a real executable in a child process, collects its output and reports how it ended.
 * RunProgram makes a temporary folder for the streams, has Launch fork and exec, then polls until
 * the child ends or its time is up. Standard output goes through a file, and standard error
 * through a file or a pseudo-terminal, so both can be read after the child has gone.
 */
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

// The environment as it is, changed by env.
std::vector<std::string> Environment(const std::map<std::string, std::string> &env) {
    std::vector<std::string> all;
    for (char **entry = environ; *entry; ++entry) {
        std::string text = *entry;
        // Names found in env are left out here and added below if they have a value, so a variable
        // never appears both old and new.
        if (!env.count(text.substr(0, text.find('=')))) all.push_back(text);
    }
    for (const auto &[name, value] : env)
        if (!value.empty()) all.push_back(name + "=" + value);
    return all;
}

// The pointers lead into the strings themselves, so texts must outlive the result and stay
// unchanged. The closing null is what execve uses to find the end of the list.
std::vector<char *> Pointers(std::vector<std::string> &texts) {
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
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
    // With the child gone and the parent's own descriptor closed, read returns 0 or an error
    // instead of blocking, and that ends the loop.
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    return text;
}

} // namespace

// A final new-line adds no empty element, but blank lines in between are kept: "a\n\nb\n" gives
// "a", "", "b".
Lines SplitLines(const std::string &text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

pid_t Launch(const std::vector<std::string> &argv, const fs::path &folder,
             const std::map<std::string, std::string> &env, int in, int out, int err) {
    std::vector<std::string> args = argv, environment = Environment(env);
    std::vector<char *> argp = Pointers(args), envp = Pointers(environment);
    std::string where = folder.string();
    pid_t child = fork();
    // The parent leaves here with the child's id, or with -1 when fork failed; the lines below run
    // only in the child.
    if (child != 0) return child;
    // The copies on 0, 1 and 2 made by dup2 stay open across execve, while the descriptors opened
    // with O_CLOEXEC close. _exit skips the exit handlers and stream buffers inherited from the
    // parent.
    if (chdir(where.c_str()) != 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(127);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
}

pid_t Launch(const std::vector<std::string> &argv, const fs::path &folder,
             const std::map<std::string, std::string> &env) {
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t child = null < 0 ? -1 : Launch(argv, folder, env, null, null, null);
    if (null >= 0) close(null);
    return child;
}

ProgramRun RunProgram(const std::string &program, const std::vector<std::string> &args,
                      const fs::path &folder, const std::map<std::string, std::string> &env,
                      RunOptions options) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string pattern = (fs::temp_directory_path() / "tarvik-run-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern, so the paths are built only
    // afterwards.
    if (!mkdtemp(pattern.data())) return {};
    fs::path streams = pattern, out = streams / "out";
    std::string err = (streams / "err").string();
    int terminal = options.errOnTerminal ? OpenTerminal(err) : -1;
    if (options.errOnTerminal && terminal < 0) return {};
    int inFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0600);
    pid_t child =
        inFd < 0 || outFd < 0 || errFd < 0 ? -1 : Launch(argv, folder, env, inFd, outFd, errFd);
    // The child has its own copies by now. Keeping errFd open here would hold the terminal's near
    // end open and leave Drain waiting.
    for (int fd : {inFd, outFd, errFd})
        if (fd >= 0) close(fd);
    ProgramRun run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.limitSeconds);
    int status = 0;
    bool signalled = false;
    // WNOHANG makes waitpid return 0 while the child still runs, which leaves room to watch,
    // signal and time it between checks. With a failed launch, child is -1 and the loop is
    // skipped.
    while (child > 0 && waitpid(child, &status, WNOHANG) == 0) {
        if (options.watchErr && terminal < 0) options.watchErr(Slurp(err));
        if (options.signalWhen && !signalled && options.signalWhen()) {
            kill(child, options.signal);
            signalled = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // The killed child is still waited for, so no zombie stays behind. Status -1 then
            // marks the timeout, and run keeps its defaults of -1 and signal 0.
            waitpid(child, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Only one of these two applies: exit code 3 gives status 3 and signal 0, while an end by
    // SIGTERM gives status -1 and signal 15.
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
