/*
 * Turns a trace file into structured lines. Each text line is split into words, then checked from
 * left to right: time, mark, what the mark calls for, and last the fields. The first check that
 * fails rejects the whole line, which is then kept as text among the unreadable ones, so a test
 * can see what did not fit. Packets and Events filter the lines that passed, in file order.
 */
#include "tests/support/trace_reader.h"

#include <cctype>
#include <fstream>

namespace testsupport {

namespace {

// Empty text fails, which is how "=5" is refused for want of a key and ".5" for want of digits
// before the point.
bool All(const std::string &text, int (*is)(int)) {
    if (text.empty()) return false;
    for (char c : text)
        if (!is(static_cast<unsigned char>(c))) return false;
    return true;
}

int IsUpperHex(int c) {
    return std::isdigit(c) || (c >= 'A' && c <= 'F');
}

// The words after the mark, split at single spaces; a quoted value keeps its spaces. False
// for a quote left open or an empty word.
bool Words(const std::string &text, std::vector<std::string> &words) {
    std::string word;
    bool quoted = false;
    for (char c : text) {
        // The quote itself stays in the word, for Field to check and take off.
        if (c == '"') quoted = !quoted;
        if (c == ' ' && !quoted) {
            if (word.empty()) return false;
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // An empty last word means an empty line or a space at its end.
    if (word.empty() || quoted) return false;
    words.push_back(word);
    return true;
}

// "key=value" or key="a value": a lower-case key, a value with no quote but its own two.
bool Field(const std::string &word, std::map<std::string, std::string> &fields) {
    // The first equals sign divides the word, so a value may hold more of them.
    size_t equals = word.find('=');
    if (equals == std::string::npos || !All(word.substr(0, equals), std::islower)) return false;
    std::string value = word.substr(equals + 1);
    if (value.starts_with('"')) {
        // A lone quote both starts and ends the value; without the size check, size() - 2 would
        // wrap round.
        if (value.size() < 2 || !value.ends_with('"')) return false;
        value = value.substr(1, value.size() - 2);
    }
    // Catches quotes that balance but sit inside a value, as in a=b"c d", which Words lets
    // through.
    if (value.find('"') != std::string::npos) return false;
    fields[word.substr(0, equals)] = value;
    return true;
}

// "12.5": digits, a point, one digit.
bool Time(const std::string &text, double &ms) {
    // For "12.5" the point is at 2 and the size is 4, so exactly one digit follows.
    size_t point = text.find('.');
    if (point == std::string::npos || point + 2 != text.size() ||
        !All(text.substr(0, point), std::isdigit) || !std::isdigit(uint8_t(text.back())))
        return false;
    ms = std::stod(text);
    return true;
}

// On failure line may be partly filled, so the caller must drop it.
bool Read(const std::string &text, TraceLine &line) {
    std::vector<std::string> words;
    if (!Words(text, words) || words.size() < 3 || !Time(words[0], line.ms) || words[1].size() != 1)
        return false;
    line.mark = words[1][0];
    size_t next = 2;
    if (line.mark == '!') {
        if (!All(words[2], std::islower)) return false;
        line.name = words[next++];
    } else if (line.mark == '<' || line.mark == '>') {
        if (words[2].size() != 2 || !All(words[2], IsUpperHex)) return false;
        line.machine = words[next++];
        // A packet may lack a command: a next word with an equals sign is already a field, and
        // name stays empty.
        bool command = next < words.size() && words[next].find('=') == std::string::npos;
        if (command) {
            const std::string &word = words[next];
            // A question mark and two hex digits, such as ?6D, stand in for a command's name.
            bool unknown = word.size() == 3 && word[0] == '?' && All(word.substr(1), IsUpperHex);
            if (!unknown && !All(word, std::isupper)) return false;
            line.name = words[next++];
        }
    } else {
        return false;
    }
    for (; next < words.size(); next++)
        if (!Field(words[next], line.fields)) return false;
    return true;
}

} // namespace

Trace ReadTrace(const std::filesystem::path &file) {
    Trace trace;
    std::ifstream in(file);
    std::string text;
    // The step also runs after continue, so a "# " heading is skipped on the first line alone;
    // further down it counts as unreadable.
    for (bool first = true; std::getline(in, text); first = false) {
        if (first && text.starts_with("# ")) continue;
        TraceLine line;
        if (Read(text, line))
            trace.lines.push_back(line);
        else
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
