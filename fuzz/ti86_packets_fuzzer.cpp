// Any bytes from the PC, sent bit by bit to the virtual TI-86 and its answers taken in, the
// calculator sending a backup of its own first when the first byte is odd: it never crashes or
// hangs, and once the PC has been quiet for its give-up time it is waiting for a packet again, so
// a listing request gets its ACK and its first DATA.
#include "cables/virtual_ti86.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wire_pc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

constexpr uint8_t BothReleased = 0x30;
// Far more than a calculator without a bit time needs for a byte, and far less than its give-up
// time, so a PC that waits in vain does not cost much.
constexpr uint64_t ByteTimeoutMicros = 50'000;
constexpr int StepsBeforeAnAnswer = 16; // status reads in which an answer must have begun
const Bytes ListingRequest{0x06, 0xA2, 0x05, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00, 0x15, 0x00};

// A folder the calculator takes as in use (it holds an LCD image), so no samples are written;
// the variables an input stored are taken out again, so that each input starts alike.
std::string EmptyCalculator() {
    static testsupport::TempDir dir;
    const fs::path lcd = dir.Path() / "lcd.bin";
    for (const fs::directory_entry &entry : fs::directory_iterator(dir.Path()))
        if (entry.path() != lcd) fs::remove_all(entry.path());
    if (!fs::exists(lcd)) std::ofstream(lcd, std::ios::binary) << std::string(ti86::LcdBytes, '\0');
    return dir.Str();
}

// Whatever the calculator has begun to send, until it stops.
void TakeAnswers(testsupport::WirePc &pc) {
    for (int quiet = 0; quiet < StepsBeforeAnAnswer;) {
        if (pc.Lines() == BothReleased) {
            quiet++;
            continue;
        }
        if (!pc.ReceiveByte()) return;
        quiet = 0;
    }
}

bool Starts(const Bytes &packet, uint8_t command) {
    return packet.size() >= 4 && packet[0] == 0x86 && packet[1] == command;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    pc::VirtualClock clock;
    cables::VirtualTi86 calc(clock, EmptyCalculator());
    testsupport::WirePc pc(calc, clock, ByteTimeoutMicros);
    if (size > 0 && data[0] % 2) calc.SendBackup();
    for (size_t i = 0; i < size; i++) {
        TakeAnswers(pc);
        pc.SendByte(data[i]);
    }
    TakeAnswers(pc);
    pc.Idle(ti86::Calculator::GiveUpMicros + 100'000);

    bool sent = pc.Send(ListingRequest);
    Bytes ack = pc.ReceivePacket(), free = pc.ReceivePacket();
    if (!sent || !Starts(ack, ti86::Ack) || !Starts(free, ti86::Data)) {
        fprintf(stderr, "the calculator no longer answers a listing request\n");
        abort();
    }
    return 0;
}
