/*
 * Passes DOS-style file calls to the machine's dos object and turns its strings and records into
 * the caller's buffers and status codes. A search starts with DosFindFirst and goes on with
 * DosFindNext, which takes no pattern: the search's place is kept behind the dos object, not in
 * the caller's record.
 */
#include "console/dosfiles.h"

#include "pc/machine.h"

#include <cstdio>

namespace {

// A non-zero result leaves the caller's record untouched, so it still holds the previous hit when
// a search ends.
int Deliver(int result, const pc::FindData &hit, DosFindType *found) {
    if (result == 0) {
        std::snprintf(found->Name, sizeof found->Name, "%s", hit.name.c_str());
        found->Size = hit.size;
        found->Attrib = hit.attrib;
    }
    return result;
}

} // namespace

int DosGetDisk() {
    return pc::Pc().dos.GetDisk();
}

void DosSetDisk(int drive) {
    pc::Pc().dos.SetDisk(drive);
}

int DosGetCurDir(int drive, char *dir, int size) {
    std::string text;
    if (!pc::Pc().dos.GetCurDir(drive, text)) return -1;
    std::snprintf(dir, size, "%s", text.c_str());
    return 0;
}

int DosChDir(const char *path) {
    return pc::Pc().dos.ChDir(path);
}

int DosMkDir(const char *path) {
    return pc::Pc().dos.MkDir(path);
}

int DosRmDir(const char *path) {
    return pc::Pc().dos.RmDir(path);
}

int DosUnlink(const char *path) {
    return pc::Pc().dos.Unlink(path);
}

int DosTrueName(const char *path, char *name, int size) {
    std::string full = pc::Pc().dos.TrueName(path);
    // A name needs room for its terminator: with size 80, 79 characters fit and 80 are refused, as
    // a shortened name would mean another file.
    if (full.empty() || full.size() >= size_t(size)) return -1;
    std::snprintf(name, size_t(size), "%s", full.c_str());
    return 0;
}

int DosFindFirst(const char *pattern, DosFindType *found, int attrib) {
    pc::FindData hit;
    // Deliver takes hit by reference, so it sees what FindFirst filled in, whichever argument is
    // evaluated first.
    return Deliver(pc::Pc().dos.FindFirst(pattern, static_cast<uint8_t>(attrib), hit), hit, found);
}

int DosFindNext(DosFindType *found) {
    pc::FindData hit;
    return Deliver(pc::Pc().dos.FindNext(hit), hit, found);
}

bool DosFileExists(const char *path) {
    return pc::Pc().dos.FileExists(path);
}

FILE *DosOpenRead(const char *path) {
    return pc::Pc().dos.OpenRegular(path);
}

FILE *DosCreate(const char *path) {
    return pc::Pc().dos.CreateWhole(path);
}

bool DosKeep(FILE *file) {
    return pc::Pc().dos.KeepWhole(file);
}

void DosDrop(FILE *file) {
    pc::Pc().dos.DropWhole(file);
}
