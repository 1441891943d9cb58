// Long transfers over a GrayLink at its real pace: tarvik run as its own process, from the
// command line and from the window (the headless runner making a user's clicks), to tarvik-ti86
// across a pty at a real calculator's bit time. Variables of 4 KB, 6 KB, 24 KB and the largest a
// variable file holds, and a four-section backup of a real TI-86's section lengths, at 9600 and
// 115200 baud: each is sent, then got back (the backup received back) and compared byte for byte.
// The send's rate is set against the line's own: the slower of the serial line and the
// calculator's wire. A send that fails, or what comes back not being what went, is an error.
#include "tests/support/far_ti86.h"
#include "tests/support/graylink_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "tests/support/ti86_session.h"
#include "ti86/calculator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::Front;

constexpr unsigned BitMicros = ti86::Calculator::RealBitMicros;
constexpr size_t Largest = 0xFFFF - 8 - 1; // a variable file's room, with a name of one letter
// The section lengths of a real TI-86's backup, as the documentation's example header gives them.
const testsupport::Sections &RealBackup() {
    static const testsupport::Sections sections = [] {
        testsupport::Sections made;
        for (size_t length : {0x368Cu, 0xFFFFu, 0x0115u, 0x0141u}) {
            Bytes section(length);
            for (size_t i = 0; i < length; i++)
                section[i] = uint8_t(i * 131 + (i >> 8) + made.size());
            made.push_back(section);
        }
        return made;
    }();
    return sections;
}

Bytes Pattern(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; i++)
        data[i] = uint8_t(i * 131 + (i >> 8));
    return data;
}

// What the line carries a second: the slower of the serial line and the calculator's wire.
double LineBytesPerSecond(unsigned baud) {
    return std::min(baud / 10.0, 1e6 / (8.0 * BitMicros));
}

struct Far {
    explicit Far(unsigned baud)
        : calc(Empty(dir.Path() / "calc")), ti86(calc.string(), "", BitMicros),
          gray(TARVIK_EXE, ti86.Path(), baud) {
        fs::create_directories(pc);
        fs::create_directories(back);
    }
    static fs::path Empty(const fs::path &folder) {
        pc::VirtualClock clock;
        testsupport::CalculatorHolding(clock, folder, {});
        return folder;
    }

    testsupport::TempDir dir;
    fs::path pc = dir.Path() / "pc", back = dir.Path() / "back", calc;
    testsupport::FarTi86 ti86;
    testsupport::GrayLinkRun gray;
};

void Report(benchmark::State &state, unsigned baud, double dataBytes, double sendSeconds) {
    state.counters["data_bytes"] = dataBytes;
    state.counters["send_s"] = sendSeconds;
    state.counters["send_bytes_per_s"] = dataBytes / sendSeconds;
    state.counters["line_bytes_per_s"] = LineBytesPerSecond(baud);
    state.counters["of_line_rate_pct"] = 100 * dataBytes / sendSeconds / LineBytesPerSecond(baud);
}

// A variable of size bytes sent, then got back.
void BM_Variable(benchmark::State &state, unsigned baud, Front front, size_t size) {
    const Bytes file = testsupport::VarFile({{0x12, "L", Pattern(size)}});
    double seconds = 0;
    for (auto _ : state) {
        Far far(baud);
        testsupport::WriteBytes(far.pc / "L.86p", file);
        testsupport::TimedRun sent = far.gray.Send(front, far.pc, "L.86p");
        seconds += sent.seconds;
        if (sent.run.status != 0 || far.ti86.Event() != "received L")
            return state.SkipWithError(("the send failed: " + sent.run.err).c_str());
        testsupport::TimedRun got = far.gray.GetAll(front, far.back);
        if (got.run.status != 0 || testsupport::ReadBytes(far.back / "L.86p") != file)
            return state.SkipWithError(("it did not come back whole: " + got.run.err).c_str());
    }
    Report(state, baud, double(size), seconds / double(state.iterations()));
}

// A four-section backup restored, then received back.
void BM_Backup(benchmark::State &state, unsigned baud, Front front) {
    const Bytes file = testsupport::BackupFile(RealBackup());
    constexpr size_t HeaderAt = 0x37; // the comment before it is the writer's
    double seconds = 0, bytes = 0;
    for (const Bytes &section : RealBackup())
        bytes += double(section.size());
    for (auto _ : state) {
        Far far(baud);
        testsupport::WriteBytes(far.pc / "all.86b", file);
        testsupport::TimedRun restored = far.gray.Send(front, far.pc, "all.86b");
        seconds += restored.seconds;
        if (restored.run.status != 0 || far.ti86.Event() != "restored")
            return state.SkipWithError(("the restore failed: " + restored.run.err).c_str());
        testsupport::TimedRun received =
            far.gray.Receive(far.back, "all.86b", [&] { far.ti86.Command("backup"); });
        Bytes back = testsupport::ReadBytes(far.back / "all.86b");
        if (received.run.status != 0 || back.size() != file.size() ||
            !std::equal(back.begin() + HeaderAt, back.end(), file.begin() + HeaderAt))
            return state.SkipWithError(
                ("it was not received back whole: " + received.run.err).c_str());
    }
    Report(state, baud, bytes, seconds / double(state.iterations()));
}

} // namespace

int main(int argc, char **argv) {
    const struct {
        const char *name;
        size_t size;
    } sizes[] = {{"4KB", 4096}, {"6KB", 6000}, {"24KB", 24 * 1024}, {"largest", Largest}};
    for (unsigned baud : {9600u, 115200u})
        for (Front front : {Front::CommandLine, Front::Window}) {
            std::string at = "/" + std::to_string(baud) + "/" +
                             (front == Front::CommandLine ? "command_line" : "window");
            for (const auto &size : sizes)
                benchmark::RegisterBenchmark(("Variable/" + std::string(size.name) + at).c_str(),
                                             BM_Variable, baud, front, size.size)
                    ->Unit(benchmark::kSecond)
                    ->Iterations(1);
            benchmark::RegisterBenchmark(("Backup/four_sections" + at).c_str(), BM_Backup, baud,
                                         front)
                ->Unit(benchmark::kSecond)
                ->Iterations(1);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
