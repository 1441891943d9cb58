#pragma once
// The words of a tarvik command: which command, its names or files, its options. Each command
// is one row of a table (table.cpp); the parser and the help text follow the table.
#include <span>
#include <string>
#include <vector>

namespace apps {

class Commands;
struct Request;

struct Command {
    const char *verb;
    const char *synopsis; // its words after the verb, for the help text
    const char *about;    // what it does, for the help text: short lines, each ended by \n
    unsigned options;     // of the options not every command takes, those it takes (Option bits)
    std::string (*check)(const Request &); // what is wrong with its words; empty when nothing
    void (*run)(Commands &);
    // A command on files alone, run instead with no calculator; its exit status.
    int (*onFiles)(const Request &) = nullptr;
};

// The options some commands take and others do not, as a command's options name them.
enum Option : unsigned { All = 1, Dir = 2, Wait = 4, Output = 8, Csv = 16, Png = 32 };

struct Request {
    const Command *command = nullptr;
    std::vector<std::string> words;
    bool all = false, force = false, help = false, version = false;
    int lpt = 0; // 0: the one in tarvik.ini
    std::string dir;
    long wait = -1;         // seconds; -1: the command's own default
    std::string output;     // as given
    std::string outputPath; // output made absolute, from where the command was given
    bool csv = false;
    std::string png;   // the PNG file a picture goes into
    std::string trace; // the wire trace's file; empty: none asked for here
};

// Fills request from the arguments (argv[0] is the executable); what is wrong with them, or
// empty. With --help or --version anywhere among the options, nothing else is checked.
std::string Parse(int argc, char **argv, std::span<const Command> commands, Request &request);

// The help text: every command of the table, then the options.
std::string UsageText(std::span<const Command> commands);

} // namespace apps
