#pragma once
// The wire trace read back as a script reads it: every line taken apart by its documented
// format, and whatever does not fit it noted.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct TraceLine {
    double ms = 0;
    char mark = 0;                             // '>', '<' or '!'
    std::string machine;                       // a packet's, in hex
    std::string name;                          // a packet's command, or the event's name
    std::map<std::string, std::string> fields; // key=value, quotes taken off
};

struct Trace {
    std::vector<TraceLine> lines;
    std::vector<std::string> unreadable; // lines that do not fit the format
    // The packets, one word each: ">REQ", "<ACK"...
    std::vector<std::string> Packets() const;
    // The events named name.
    std::vector<TraceLine> Events(const std::string &name) const;
};

Trace ReadTrace(const std::filesystem::path &file);

} // namespace testsupport
