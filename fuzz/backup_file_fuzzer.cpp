// A backup file (.86b) of any content: reading it never fails, and one found whole is written
// back, from what was read, as the same file: its signature, and everything from its header on
// to its sum (the bytes after the signature, the comment, the length word and whatever follows
// the sum are no reader's business).
#include "pc/machine.h"
#include "state/state.h"
#include "tests/support/temp_dir.h"
#include "transfer/backup.h"
#include "transfer/varfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct QuietHost : pc::Host {
    void PumpEvents(bool) override {}
};

void Put(const std::string &path, const uint8_t *data, size_t size) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) abort();
    fwrite(data, 1, size, file);
    fclose(file);
}

std::vector<uint8_t> Get(const std::string &path) {
    std::vector<uint8_t> bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) abort();
    for (int c; (c = fgetc(file)) != EOF;)
        bytes.push_back(uint8_t(c));
    fclose(file);
    return bytes;
}

void WriteBack(const std::string &path) {
    if (!CreateFile(path.c_str())) abort();
    uint16_t sum = 0;
    WriteBackupStart(Backup, sum);
    for (int s = 0; s < BackupSections; s++) {
        if (!SectionPresent(Backup, s)) continue;
        WriteSectionLength(Backup.Length[s], sum);
        for (unsigned i = 0; i < Backup.Length[s]; i++)
            PutByte(BackupSection[s][i], sum);
    }
    WriteWord(sum);
    if (!KeepFile()) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static pc::VirtualClock clock;
    static QuietHost host;
    static pc::Machine machine(clock, host);
    static testsupport::TempDir dir;
    static const std::string in = (dir.Path() / "in.86b").string();
    static const std::string out = (dir.Path() / "out.86b").string();
    Put(in, data, size);
    if (LoadBackup(in.c_str()) == BackupCheck::Whole) {
        WriteBack(out);
        std::vector<uint8_t> written = Get(out);
        constexpr size_t Header = 55; // the start, the comment and the length word
        bool sized = BackupTrailing ? written.size() < size : written.size() == size;
        if (!sized || !std::equal(written.begin() + Header, written.end(), data + Header) ||
            !std::equal(written.begin(), written.begin() + 8, data)) {
            fprintf(stderr, "a whole backup of %zu bytes wrote back as %zu others\n", size,
                    written.size());
            abort();
        }
    }
    FreeBackup();
    return 0;
}
