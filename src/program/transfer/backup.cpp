// The backup's header and its file: written as the sections arrive, read and checked whole
// before a restore sends any of it.
#include "transfer/backup.h"

#include "console/dosfiles.h"
#include "parallel/calc.h"
#include "transfer/transfer.h"
#include "transfer/varfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

BackupHead Backup;
const uint8_t *BackupSection[BackupSections];
bool BackupTrailing;

namespace {

constexpr long DataStart = FileStartSize; // 0x37: the header length word
constexpr long LargestBackup =
    FileStartSize + 2 + BackupHeadSize + BackupSections * (2 + 65535L) + 2;

uint8_t *FileBytes; // the backup file last loaded
long FileLength;

uint16_t WordAt(long at) {
    return uint16_t(FileBytes[at] | FileBytes[at + 1] << 8);
}

void PutWord(uint16_t word, uint16_t &sum) {
    PutByte(uint8_t(word), sum);
    PutByte(uint8_t(word >> 8), sum);
}

// The bytes from 0x37 to the sum, of which the length word keeps the low 16 bits.
uint16_t DataLengthOf(const BackupHead &head) {
    uint32_t length = 2 + BackupHeadSize;
    for (int s = 0; s < BackupSections; s++)
        if (SectionPresent(head, s)) length += 2 + head.Length[s];
    return uint16_t(length);
}

// Reads the whole file into FileBytes; false when it cannot be read, or is larger than any
// backup (it is then no backup, and need not be held).
bool ReadWhole(const char *name) {
    FILE *file = DosOpenRead(name);
    if (!file) return false;
    FileBytes = static_cast<uint8_t *>(malloc(LargestBackup + 1));
    bool read = FileBytes != nullptr;
    if (read) FileLength = long(fread(FileBytes, 1, LargestBackup + 1, file));
    read = read && !ferror(file);
    fclose(file);
    return read;
}

// Walks the sections from the header on, pointing BackupSection at each present one.
BackupCheck CheckSections() {
    long at = DataStart + 2 + BackupHeadSize;
    for (int s = 0; s < BackupSections; s++) {
        BackupSection[s] = nullptr;
        if (!SectionPresent(Backup, s)) continue;
        if (at + 2 > FileLength) return BackupCheck::Short;
        if (WordAt(at) != Backup.Length[s]) return BackupCheck::BadLengths;
        at += 2;
        if (at + Backup.Length[s] > FileLength) return BackupCheck::Short;
        BackupSection[s] = FileBytes + at;
        at += Backup.Length[s];
    }
    if (at + 2 > FileLength) return BackupCheck::Short;
    BackupTrailing = at + 2 < FileLength;
    uint16_t sum = 0;
    for (long i = DataStart; i < at; i++)
        sum = uint16_t(sum + FileBytes[i]);
    return WordAt(at) == sum ? BackupCheck::Whole : BackupCheck::BadSum;
}

BackupCheck CheckBackup() {
    if (FileLength > LargestBackup) return BackupCheck::BadLengths;
    if (FileLength < DataStart + 2 + BackupHeadSize) return BackupCheck::Short;
    if (memcmp(FileBytes, ESHeader, 8) != 0 || WordAt(DataStart) != BackupHeadSize ||
        !ReadHead(FileBytes + DataStart + 2, Backup))
        return BackupCheck::NotBackup;
    return CheckSections();
}

} // namespace

void HeadBytes(const BackupHead &head, uint8_t *bytes) {
    bytes[0] = uint8_t(head.Length[0]);
    bytes[1] = uint8_t(head.Length[0] >> 8);
    bytes[2] = BackupType;
    for (int s = 1; s < BackupSections; s++) {
        bytes[1 + 2 * s] = uint8_t(head.Length[s]);
        bytes[2 + 2 * s] = uint8_t(head.Length[s] >> 8);
    }
}

bool ReadHead(const uint8_t *bytes, BackupHead &head) {
    head.Length[0] = uint16_t(bytes[0] | bytes[1] << 8);
    for (int s = 1; s < BackupSections; s++)
        head.Length[s] = uint16_t(bytes[1 + 2 * s] | bytes[2 + 2 * s] << 8);
    return bytes[2] == BackupType;
}

bool SectionPresent(const BackupHead &head, int section) {
    return section != 2 || head.Length[section] != 0;
}

void WriteBackupStart(const BackupHead &head, uint16_t &sum) {
    WriteFileStart(DataLengthOf(head));
    PutWord(BackupHeadSize, sum);
    uint8_t bytes[BackupHeadSize];
    HeadBytes(head, bytes);
    for (uint8_t byte : bytes)
        PutByte(byte, sum);
}

void WriteSectionLength(uint16_t length, uint16_t &sum) {
    PutWord(length, sum);
}

BackupCheck LoadBackup(const char *name) {
    FreeBackup();
    if (!ReadWhole(name)) return BackupCheck::Unreadable;
    return CheckBackup();
}

void FreeBackup() {
    free(FileBytes);
    FileBytes = nullptr;
    FileLength = 0;
    BackupTrailing = false;
    for (const uint8_t *&section : BackupSection)
        section = nullptr;
}

bool IsBackupFile(const char *name) {
    size_t length = strlen(name);
    return length > 4 && strcasecmp(name + length - 4, ".86b") == 0;
}

// clang-format off
const char *BackupProblem(BackupCheck check) {
    switch (check) {
    case BackupCheck::Whole: return "whole";
    case BackupCheck::Unreadable: return "cannot read";
    case BackupCheck::NotBackup: return "not a backup";
    case BackupCheck::Short: return "too short";
    case BackupCheck::BadSum: return "bad checksum";
    case BackupCheck::BadLengths: return "impossible lengths";
    }
    return "";
}
// clang-format on
