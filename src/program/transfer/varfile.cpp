// The variable file layout: its fixed start, its entries, the extension table, which files
// are sent, and the safe writing of a file.
#include "transfer/varfile.h"

#include "console/dosfiles.h"
#include "transfer/transfer.h"
#include "ui/ui.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

// Names variable files and writes their bytes, all through the shared stream Sup. A base name is
// cleaned, numbered if another variable's file is in the way, and given its type's extension. To
// write, CreateFile opens Sup, WriteFileStart and the entry writers fill it in file order, and
// KeepFile or DropFile ends it. The caller holds the running checksum and passes it to each data
// byte's writer.
const uint8_t ESHeader[53] = {'*', '*', 'T', 'I', '8', '6', '*', '*', 0x1A, 0x0A, 0x00};

namespace {

// A name buffer holds at most 8 characters, whatever length the calculator announced.
uint8_t EntryNameLength(const VarType &var) {
    return var.NameLength < 8 ? var.NameLength : 8;
}

} // namespace

// clang-format off
const char *Extension(uint8_t type) {
    switch (type) {
    case 0x00: return ".86n";
    case 0x01: return ".86c";
    case 0x02: case 0x03: return ".86v";
    case 0x04: case 0x05: return ".86l";
    case 0x06: case 0x07: return ".86m";
    case 0x08: case 0x09: return ".86k";
    case 0x0A: case 0x2A: case 0x4A: return ".86e";
    case 0x0C: return ".86s";
    case 0x0D: case 0x0E: case 0x0F: case 0x10: return ".86d";
    case 0x11: return ".86i";
    case 0x12: return ".86p";
    case 0x17: case 0x18: case 0x19: case 0x1A: case 0x1B: return ".86w";
    case 0x1D: return ".86b";
    default: return ".86q";
    }
}
// clang-format on

bool IsVarFile(const FileType &entry) {
    // More than four characters rules out a bare extension such as ".86p". Backups pass too;
    // SendFiles tells them apart afterwards.
    return entry.Selected && entry.Type == FileEntry && strlen(entry.Name) > 4 &&
           strstr(entry.Name, ".86");
}

// The base must hold BaseNameSize bytes: 8 of name, "~", up to three digits and the terminator
// make 13.
void SafeName(const VarType &var, char *base, int clash) {
    int length = EntryNameLength(var);
    for (int i = 0; i < length; i++)
        base[i] = var.Name[i] && !strchr("/\\:", var.Name[i]) ? var.Name[i] : '_';
    base[length] = 0;
    if (clash) snprintf(base + length, size_t(BaseNameSize - length), "~%d", clash);
}

void VarFileName(const VarType &var, char *name, size_t size, int clash) {
    char base[BaseNameSize];
    SafeName(var, base, clash);
    snprintf(name, size, "%s%s", base, Extension(var.Type));
}

namespace {

// Whether the variable or group file path begins with a variable whose name differs from var's
// only in case.
bool HoldsCaseTwin(const std::string &path, const VarType &var) {
    FILE *file = DosOpenRead(path.c_str());
    if (!file) return false;
    uint8_t head[6];
    char name[9] = {};
    // The order matters: the length in head[5] is proved to be 1 to 8 before that many bytes go
    // into name, whose ninth byte stays the terminator.
    bool read = fseek(file, FileStartSize, SEEK_SET) == 0 && fread(head, 1, 6, file) == 6 &&
                head[5] >= 1 && head[5] <= 8 && fread(name, 1, head[5], file) == head[5];
    fclose(file);
    return read && strcmp(name, var.Name) != 0 && strcasecmp(name, var.Name) == 0;
}

} // namespace

// With AB in AB.86p, Ab finds a twin at clash 0 and tries Ab~1.86p. The result is 1 whether that
// file is absent or already holds Ab, so a variable keeps its file when got again.
int FileClash(const VarType &var, const std::string &folder) {
    for (int clash = 0;; clash++) {
        char file[BaseNameSize + 8];
        VarFileName(var, file, sizeof file, clash);
        std::string path = folder.empty() ? file : folder + "/" + file;
        if (!HoldsCaseTwin(path, var)) return clash;
    }
}

// Hidden (dot) names and devices count too: the write would replace them as well.
bool FileExists(const char *name) {
    return DosFileExists(name);
}

bool ConfirmName(char *typed, const char *ext, char *name, size_t size) {
    snprintf(name, size, "%s%s", typed, ext);
    if (!FileExists(name)) return true;
    if (ExistsPrompt(typed) != 1) return false;
    // ExistsPrompt edited typed in place, so the full name is built again.
    snprintf(name, size, "%s%s", typed, ext);
    return true;
}

bool CreateFile(const char *name) {
    Sup = DosCreate(name);
    return Sup != nullptr;
}

bool KeepFile() {
    // Sup is cleared even on failure, so no DropFile may follow.
    bool kept = DosKeep(Sup);
    Sup = nullptr;
    return kept;
}

void DropFile() {
    DosDrop(Sup);
    Sup = nullptr;
}

void WriteWord(uint16_t word) {
    fputc(word & 0xFF, Sup);
    fputc(word >> 8, Sup);
}

// The length counts the entries alone, without the checksum after them, and must be known before
// they are written.
void WriteFileStart(uint16_t length) {
    for (uint8_t byte : ESHeader)
        fputc(byte, Sup);
    WriteWord(length);
}

void PutByte(uint8_t byte, uint16_t &sum) {
    fputc(byte, Sup);
    sum += byte;
}

// For AB with 3 data bytes this writes 6, 0, 3, 0, the type, 2, A, B, 3, 0: ten bytes, and
// EntrySize gives 13 with the data.
void WriteEntryStart(const VarType &var, uint16_t size, uint16_t &sum) {
    uint8_t nlength = EntryNameLength(var);
    PutByte(uint8_t(nlength + 4), sum);
    PutByte(0, sum);
    PutByte(uint8_t(size), sum);
    PutByte(uint8_t(size >> 8), sum);
    PutByte(var.Type, sum);
    PutByte(nlength, sum);
    for (int i = 0; i < nlength; i++)
        PutByte(uint8_t(var.Name[i]), sum);
    PutByte(uint8_t(size), sum);
    PutByte(uint8_t(size >> 8), sum);
}

uint16_t EntrySize(const VarType &var, uint16_t size) {
    return uint16_t(8 + EntryNameLength(var) + size);
}
