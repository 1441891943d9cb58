// tarvik get NAME with 1,000 variables on the calculator: the command run in this process as the
// command line runs it, over a GrayLink at 9600 baud to tarvik-ti86 at a real calculator's bit
// time, against the time the variable's own exchange takes a client that only moves its bytes on
// the same line (REQ; ACK and VAR; ACK and CTS; ACK and DATA; ACK). The variable is a number, and
// a 1 KB program.
#include "apps/commands/commands.h"
#include "cables/graylink.h"
#include "cables/virtual_ti86.h"
#include "tests/support/far_ti86.h"
#include "tests/support/temp_dir.h"
#include "ti86/memory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Others = 1000;
constexpr unsigned Baud = 9600;
constexpr uint8_t Number = 0x00, Program = 0x12;
constexpr auto GiveUp = std::chrono::seconds(30);

using Bytes = std::vector<uint8_t>;

ti86::Variable Wanted(size_t size) {
    return {size > 10 ? Program : Number, "WANTED", Bytes(size, 0x20)};
}

// The calculator's memory: 1,000 numbers and the variable wanted among them.
std::string Filled(const std::filesystem::path &folder, const ti86::Variable &wanted) {
    ti86::Memory memory(folder);
    for (int i = 0; i < Others; i++)
        memory.Store({Number, "N" + std::to_string(i), Bytes(10, 0)});
    memory.Store(wanted);
    return folder.string();
}

std::unique_ptr<cables::ByteTransport> GrayLinkTo(const testsupport::FarTi86 &far) {
    std::unique_ptr<cables::ByteTransport> link = cables::OpenGrayLink(far.Path(), Baud).port;
    if (!link) std::abort();
    return link;
}

// A packet of the PC's; one without data has no checksum.
Bytes Packet(uint8_t id, const Bytes &data) {
    Bytes packet{0x06, id, uint8_t(data.size()), uint8_t(data.size() >> 8)};
    uint16_t sum = 0;
    for (uint8_t byte : data) {
        packet.push_back(byte);
        sum = uint16_t(sum + byte);
    }
    if (!data.empty()) {
        packet.push_back(uint8_t(sum));
        packet.push_back(uint8_t(sum >> 8));
    }
    return packet;
}

void Put(cables::ByteTransport &link, const Bytes &bytes) {
    link.Write(bytes.data(), bytes.size());
    link.Flush();
}

void Take(cables::ByteTransport &link, size_t count, Bytes &into) {
    auto deadline = std::chrono::steady_clock::now() + GiveUp;
    while (into.size() < count) {
        uint8_t bytes[256];
        size_t n = link.Read(bytes, std::min(sizeof bytes, count - into.size()));
        into.insert(into.end(), bytes, bytes + n);
        if (n == 0) link.Wait(10'000);
        if (std::chrono::steady_clock::now() > deadline) {
            std::fputs("bench: the calculator stopped answering\n", stderr);
            std::abort();
        }
    }
}

// One packet from the calculator: its header, and its data and checksum where it has them.
void TakePacket(cables::ByteTransport &link) {
    Bytes packet;
    Take(link, 4, packet);
    bool data = packet[1] == 0x06 || packet[1] == 0x15 || packet[1] == 0x36;
    if (data) Take(link, 4 + size_t(packet[2] | packet[3] << 8) + 2, packet);
}

// The variable's own exchange, as a client that knows it asks for it.
void OwnExchange(cables::ByteTransport &link, const ti86::Variable &wanted) {
    Bytes header{uint8_t(wanted.data.size()), uint8_t(wanted.data.size() >> 8), wanted.type,
                 uint8_t(wanted.name.size())};
    header.insert(header.end(), wanted.name.begin(), wanted.name.end());
    Put(link, Packet(0xA2, header));
    TakePacket(link);                                            // ACK
    TakePacket(link);                                            // VAR
    Put(link, {0x06, 0x56, 0x00, 0x00, 0x06, 0x09, 0x00, 0x00}); // ACK, CTS
    TakePacket(link);                                            // ACK
    TakePacket(link);                                            // DATA
    Put(link, {0x06, 0x56, 0x00, 0x00});
}

double Seconds(const std::function<void()> &run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GetByName(benchmark::State &state) {
    ti86::Variable wanted = Wanted(size_t(state.range(0)));
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "calc");
    testsupport::FarTi86 far(Filled(dir.Path() / "calc", wanted), "",
                             cables::VirtualTi86::RealBitMicros);
    wiring::Settings settings{"lpt1=gray:" + far.Path(), "", "", dir.Str()};
    std::string out = (dir.Path() / "got").string();
    std::vector<std::string> words = {"tarvik", "get", wanted.name, "--force", "-d", out};
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    double command = 0, own = 0;
    for (auto _ : state) {
        std::ostringstream printed;
        std::streambuf *kept = std::cout.rdbuf(printed.rdbuf());
        int status = 0;
        command += Seconds([&] {
            status = apps::RunCommand(int(argv.size()), argv.data(), dir.Program(), settings);
        });
        std::cout.rdbuf(kept);
        if (status != 0) state.SkipWithError("the command failed");
        std::unique_ptr<cables::ByteTransport> link = GrayLinkTo(far);
        own += Seconds([&] { OwnExchange(*link, wanted); });
    }
    double runs = double(state.iterations());
    state.counters["command_s"] = command / runs;
    state.counters["own_exchange_s"] = own / runs;
    state.counters["of_own"] = command / own;
}
BENCHMARK(BM_GetByName)->Arg(10)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
