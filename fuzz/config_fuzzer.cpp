// tarvik.ini of any content: reading it never fails, and what is written then reads back as
// the same four settings (an empty pattern is written as the "*.*" a missing file gives).
#include "pc/machine.h"
#include "shell/config.h"
#include "state/state.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The file is read through the PC's DOS file services.
struct QuietHost : pc::Host {
    void PumpEvents(bool) override {}
};

struct Settings {
    uint16_t timeDelay;
    int8_t lptPort;
    int16_t transDelay;
    std::string pattern;

    bool operator==(const Settings &) const = default;
};

Settings Current() {
    return {TimeDelay, LptPort, TransDelay, SearchPattern};
}

// Values no file gives on its own, so that one not read back shows.
void Scramble() {
    TimeDelay = 12345;
    LptPort = -99;
    TransDelay = -12345;
    strcpy(SearchPattern, "unread");
}

void Put(const std::string &path, const uint8_t *data, size_t size) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) abort();
    fwrite(data, 1, size, file);
    fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static pc::VirtualClock clock;
    static QuietHost host;
    static pc::Machine machine(clock, host);
    static testsupport::TempDir dir;
    static const std::string path = (dir.Path() / "tarvik.ini").string();
    ResetState();
    snprintf(DirStr, sizeof DirStr, "%s", path.c_str());
    Put(path, data, size);
    ReadConfig();
    Settings read = Current();
    if (read.pattern.empty()) read.pattern = "*.*";
    WriteConfig();
    Scramble();
    ReadConfig();
    if (!(Current() == read)) {
        fprintf(stderr, "read back %u %d %d '%s', wrote %u %d %d '%s'\n", TimeDelay, LptPort,
                TransDelay, SearchPattern, read.timeDelay, read.lptPort, read.transDelay,
                read.pattern.c_str());
        abort();
    }
    return 0;
}
