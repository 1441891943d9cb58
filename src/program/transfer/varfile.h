#pragma once
// Writing variable and group files: the pieces both kinds of file share; and the temporary
// file that stands in for any file the program writes (the bitmap too) until it is complete.
#include "state/state.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr long FileStartSize = 55; // ESHeader and the length word
// A file's base name: a calculator name, and a ~N that tells it from one that differs from it
// only in case; terminated.
constexpr int BaseNameSize = 13;

// The base name a variable's file gets: its name bytes, with NUL and what a path reads as a
// directory or a drive made "_", so that the file lands in the current directory and carries the
// whole name. A DOS name is one file whatever its case, so AB and Ab would share one: a clash
// other than 0 (how many variables before var would get the same file) follows as ~clash, and
// Ab's file is Ab~1.86p.
void SafeName(const VarType &var, char *base, int clash = 0);
// The file var is got into: its base name with its type's extension.
void VarFileName(const VarType &var, char *name, size_t size, int clash = 0);
// The clash var's file takes in folder (the current one when empty): 0, unless the file of its
// name holds a variable whose name differs from var's only in case (AB's, for Ab); then the
// first N whose file holds none such. A file of another kind in the way stays the file in the
// way, as DOS names it.
int FileClash(const VarType &var, const std::string &folder = "");
// A file of that name exists (read-only and hidden ones count, directories do not); the name
// is no pattern, and case is ignored as DOS ignores it.
bool FileExists(const char *name);
// The name typed (13 bytes) with ext in name; when a plain file of that name exists, the
// "Exists" prompt lets the user edit the typed name, and Enter takes it whether or not a file
// of the edited name exists. False when no name stands (Esc).
bool ConfirmName(char *typed, const char *ext, char *name, size_t size);

// Opens Sup on a temporary file beside name, a DOS path; false when name could not be written.
bool CreateFile(const char *name);
// Closes Sup, ends the file where the writing stands and puts it in place of name, which keeps
// its mode and links. False when the file could not be written whole or put in place: the old
// file of the name stays.
bool KeepFile();
// Closes Sup and removes the temporary file; a file of the name that was there stays.
void DropFile();

void WriteWord(uint16_t word); // to Sup, low byte first
void WriteFileStart(uint16_t length);
void PutByte(uint8_t byte, uint16_t &sum); // one byte of the data section, added to sum
// The six bytes, the name and the size again that begin the entry of var with size bytes.
void WriteEntryStart(const VarType &var, uint16_t size, uint16_t &sum);
uint16_t EntrySize(const VarType &var, uint16_t size); // the whole entry
