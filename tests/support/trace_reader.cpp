#include "tests/support/trace_reader.h"

#include <fstream>
#include <regex>

namespace testsupport {

namespace {

// "key=value" and key="a value", each after a space.
bool ReadFields(const std::string &text, std::map<std::string, std::string> &fields) {
    static const std::regex Field(R"( ([a-z]+)=("[^"]*"|[^ "]*))");
    size_t at = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), Field), end; it != end; ++it) {
        if (size_t(it->position()) != at) return false;
        std::string value = (*it)[2];
        if (value.starts_with('"')) value = value.substr(1, value.size() - 2);
        fields[(*it)[1]] = value;
        at += size_t(it->length());
    }
    return at == text.size();
}

} // namespace

Trace ReadTrace(const std::filesystem::path &file) {
    static const std::regex Packet(
        R"(^(\d+\.\d) ([<>]) ([0-9A-F]{2})(?: ([A-Z]+|\?[0-9A-F]{2}))?(.*)$)");
    static const std::regex Event(R"(^(\d+\.\d) ! ([a-z]+)(.*)$)");
    Trace trace;
    std::ifstream in(file);
    std::string text;
    for (bool first = true; std::getline(in, text); first = false) {
        if (first && text.starts_with("# ")) continue;
        std::smatch m;
        TraceLine line;
        bool packet = std::regex_match(text, m, Packet);
        if (packet || std::regex_match(text, m, Event)) {
            line.ms = std::stod(m[1]);
            line.mark = packet ? m[2].str()[0] : '!';
            if (packet) line.machine = m[3];
            line.name = m[packet ? 4 : 2];
            if (ReadFields(m[packet ? 5 : 3], line.fields)) {
                trace.lines.push_back(line);
                continue;
            }
        }
        trace.unreadable.push_back(text);
    }
    return trace;
}

std::vector<std::string> Trace::Packets() const {
    std::vector<std::string> packets;
    for (const TraceLine &line : lines)
        if (line.mark != '!') packets.push_back(line.mark + line.name);
    return packets;
}

std::vector<TraceLine> Trace::Events(const std::string &name) const {
    std::vector<TraceLine> events;
    for (const TraceLine &line : lines)
        if (line.mark == '!' && line.name == name) events.push_back(line);
    return events;
}

} // namespace testsupport
