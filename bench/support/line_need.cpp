#include "bench/support/line_need.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace bench {

namespace {

// The calculator's screen: asked for with SCR, answered with an ACK and its 1024 bytes in a
// DATA packet, which the PC acknowledges.
constexpr uint8_t ScreenRequest[] = {0x06, 0x6D, 0x00, 0x00}, Ack[] = {0x06, 0x56, 0x00, 0x00};
constexpr size_t ScreenAnswer = 4 + 4 + 1024 + 2;
constexpr auto GiveUp = std::chrono::seconds(30); // a screen's wait, far beyond the slowest line
constexpr uint64_t WaitMicros = 10'000;           // each wait for bytes, ended by their coming

void Take(cables::ByteTransport &link, size_t count) {
    auto deadline = std::chrono::steady_clock::now() + GiveUp;
    for (size_t got = 0; got < count;) {
        uint8_t bytes[256];
        if (size_t n = link.Read(bytes, sizeof bytes))
            got += n;
        else
            link.Wait(WaitMicros);
        if (std::chrono::steady_clock::now() > deadline) {
            std::fputs("bench: the calculator stopped answering\n", stderr);
            std::abort();
        }
    }
}

} // namespace

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double LineNeedCpuMicrosPerKiB(cables::ByteTransport &link, int screens) {
    double start = CpuSeconds();
    for (int i = 0; i < screens; i++) {
        link.Write(ScreenRequest, sizeof ScreenRequest);
        link.Flush();
        Take(link, ScreenAnswer);
        link.Write(Ack, sizeof Ack);
        link.Flush();
    }
    return (CpuSeconds() - start) * 1e6 / screens;
}

void CompareWithLineNeed(benchmark::State &state, cables::ByteTransport &link, int screens) {
    double need = LineNeedCpuMicrosPerKiB(link, screens);
    state.counters["line_need_cpu_us_per_KiB"] = need;
    state.counters["cpu_of_line_need"] = state.counters["cpu_us_per_KiB"] / need;
}

} // namespace bench
