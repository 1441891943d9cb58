#pragma once
// The commands' results on standard output, a line each, out the moment it is known: into a
// terminal, a pipe or a file alike, so a script or a program killed half-way has every result
// that was reached. A file put in place just before a signal ends the program still gets its
// line, from the signal's cleanup.
#include <string>

namespace apps {

// Standard output flushed at every line end from now on.
void FlushEachLine();
// line is the result once the file being written is in place; until PrintResult or
// ForgetKept, the signal cleanup prints it if that has happened.
void AwaitKept(const std::string &line);
// Prints line, whole, and awaits no file any more.
void PrintResult(const std::string &line);
void ForgetKept(); // the file awaited was not kept
// The cleanup: the line awaited, if its file is in place; safe inside a signal handler.
void PrintKeptLine();

} // namespace apps
