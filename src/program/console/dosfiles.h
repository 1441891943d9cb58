#pragma once
// The program's DOS file services, in the style of the DOS C library: drives, the current
// directory, directory search with attribute masks, directory and file removal, and the names
// files are opened by.
#include <climits>
#include <cstdint>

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
