#pragma once
// Whole-memory backups: the header the calculator sends before its sections, and the backup
// file (.86b) that keeps them. The file is laid out as other TI-86 software reads it: the
// variable file's fixed start, the length word, the header length 9, the 9 header bytes as on
// the wire, each section present as its length word and its bytes, and the sum of every byte
// from offset 0x37 on.
#include <cstdint>

constexpr int BackupSections = 4;
constexpr int BackupHeadSize = 9;

// Sections: 1 system data, 2 user memory up to 64 KB, 3 user memory beyond (often none), 4 the
// variable table.
struct BackupHead {
    uint16_t Length[BackupSections];
};

// The 9 bytes: length 1, the type 0x1D, lengths 2, 3 and 4, little-endian words.
void HeadBytes(const BackupHead &head, uint8_t *bytes);
// False when the bytes are not a backup's header (their type is another).
bool ReadHead(const uint8_t *bytes, BackupHead &head);
// Section 3 goes unsent, and is left out of the file, when it is empty.
bool SectionPresent(const BackupHead &head, int section);

// Writing one into Sup (see CreateFile): the start, up to the first section; each section's
// length word, then its bytes through PutByte; then the sum as its last word.
void WriteBackupStart(const BackupHead &head, uint16_t &sum);
void WriteSectionLength(uint16_t length, uint16_t &sum);

// A backup file read whole for a restore, and what may be wrong with it.
enum class BackupCheck : uint8_t { Whole, Unreadable, NotBackup, Short, BadSum, BadLengths };
extern BackupHead Backup;
extern const uint8_t *BackupSection[BackupSections]; // into the file's bytes; null when absent
// Bytes follow the backup's checksum in its file: no part of it, as other tools read it.
extern bool BackupTrailing;
// Reads and checks the file name; the bytes stay until FreeBackup.
BackupCheck LoadBackup(const char *name);
void FreeBackup();
// What is wrong, in a few words ("too short", ...).
const char *BackupProblem(BackupCheck check);
