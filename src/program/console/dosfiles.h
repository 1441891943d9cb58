#pragma once
// The program's DOS file services, in the style of the DOS C library: drives, the current
// directory, directory search with attribute masks, directory and file removal, the names
// files are opened by, and opening files to read and to write whole.
#include <climits>
#include <cstdint>
#include <cstdio>

// What a directory search returns.
struct DosFindType {
    char Name[NAME_MAX + 1];
    uint32_t Size;
    uint8_t Attrib;
};

int DosGetDisk();           // 0 = A:
void DosSetDisk(int drive); // a drive that does not exist leaves the current one
// The current directory of a drive (0 = A:) without drive and leading backslash, empty at the
// root; 0 on success, -1 for a drive that does not exist. dir holds size bytes.
int DosGetCurDir(int drive, char *dir, int size);
int DosChDir(const char *path); // the others: 0 on success, -1 on failure
int DosMkDir(const char *path);
int DosRmDir(const char *path);
int DosUnlink(const char *path);
// The full name the C library opens for a DOS path (a drive, either slash); -1 for a drive that
// does not exist or a path that names no file. name holds size bytes.
int DosTrueName(const char *path, char *name, int size);
int DosFindFirst(const char *pattern, DosFindType *found, int attrib);
int DosFindNext(DosFindType *found);

// Files by name, the name taken as it is (no wildcards) and case ignored as DOS ignores it.
// Whether a file is there: anything but a directory, whatever its attributes.
bool DosFileExists(const char *path);
// Opens a regular file to read, never waiting on a FIFO or device that has taken the name;
// nullptr when it cannot.
FILE *DosOpenRead(const char *path);
// Writing a file whole, one at a time: DosCreate opens a fresh hidden file beside where path
// leads (nullptr when path cannot be written); DosKeep closes it and puts it in place of the
// old file, which keeps its mode and links (false when it was not written whole: the old file
// stays); DosDrop closes and removes it.
FILE *DosCreate(const char *path);
bool DosKeep(FILE *file);
void DosDrop(FILE *file);
