#include "apps/commands/results.h"

#include "pc/dos.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace apps {

namespace {

char Awaited[PATH_MAX + 2]; // the line with its line end
size_t AwaitedLength = 0;
unsigned KeptBefore = 0;
volatile std::sig_atomic_t Awaiting = 0;

} // namespace

void FlushEachLine() {
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

// A line too long for the handler's buffer is printed only the usual way.
void AwaitKept(const std::string &line) {
    Awaiting = 0;
    if (line.size() + 1 >= sizeof Awaited) return;
    std::memcpy(Awaited, line.c_str(), line.size());
    Awaited[line.size()] = '\n';
    AwaitedLength = line.size() + 1;
    KeptBefore = pc::FilesKept();
    Awaiting = 1;
}

// Held, so the cleanup cannot print it a second time.
void PrintResult(const std::string &line) {
    pc::EndingSignalsHeld held;
    std::cout << line << '\n' << std::flush;
    Awaiting = 0;
}

void ForgetKept() {
    Awaiting = 0;
}

void PrintKeptLine() {
    if (!Awaiting || pc::FilesKept() == KeptBefore) return;
    [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, Awaited, AwaitedLength);
    Awaiting = 0;
}

} // namespace apps
