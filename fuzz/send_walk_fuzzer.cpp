// A variable or group file of any content, sent to a calculator that takes every variable:
// the send ends, and every byte it sends as a variable's data comes from inside the file.
#include "console/console.h"
#include "parallel/calc.h"
#include "pc/machine.h"
#include "shell/main.h"
#include "state/front_end.h"
#include "state/state.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"
#include "transfer/transfer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using testsupport::Concat;
using testsupport::Header;
using testsupport::ScriptedPeer;

struct QuietHost : pc::Host {
    void PumpEvents(bool) override {}
};

// Nobody sits at it, so a notice about a file it cannot send waits for no key.
struct NobodyThere : FrontEnd {
    Answers HowAnswered() override { return Answers::Keep; }
};

ScriptedPeer::Packet Accept(const ScriptedPeer::Packet &packet) {
    if (packet[1] == RTS) return Concat(Header(ACK), Header(CTS));
    if (packet[1] == DATA) return Header(ACK);
    return {};
}

void Put(const std::filesystem::path &path, const uint8_t *data, size_t size) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) abort();
    fwrite(data, 1, size, file);
    fclose(file);
}

// The data of a DATA packet the PC sent: after the 4-byte header, before the 2-byte sum.
void ExpectFromTheFile(const ScriptedPeer::Packet &packet, const uint8_t *file, size_t size) {
    if (packet.size() < 6) abort();
    auto begin = packet.begin() + 4, end = packet.end() - 2;
    if (std::search(file, file + size, begin, end) == file + size && begin != end) {
        fprintf(stderr, "sent %zu data bytes the file does not hold\n", size_t(end - begin));
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static testsupport::TempDir dir;
    // The send reads from the working folder; libFuzzer reads its corpus and writes what it finds
    // by paths from the one it was started in, so that one is put back after each input.
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Put(dir.Path() / "F.86g", data, size);

    pc::VirtualClock clock;
    QuietHost host;
    pc::Machine machine(clock, host);
    ResetState();
    static NobodyThere nobody;
    UseFrontEnd(nobody);
    auto scripted = std::make_unique<ScriptedPeer>(Accept);
    ScriptedPeer &peer = *scripted;
    machine.ports.Attach(1, 0x378, std::move(scripted), "accepting calculator");
    Out = 0x378;
    In = 0x379;
    textmode(16);
    SetVars();
    snprintf(Local[0].Name, sizeof Local[0].Name, "F.86g");
    Local[0].Type = FileEntry;
    Local[0].Selected = 1;
    NumLocal = 1;
    SendFiles();
    LoseVars();
    std::filesystem::current_path(start);

    for (const ScriptedPeer::Packet &packet : peer.Packets())
        if (packet[1] == DATA) ExpectFromTheFile(packet, data, size);
    return 0;
}
