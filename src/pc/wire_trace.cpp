/*
 * Gathers the bytes crossing the link into packets, one buffer for each direction, and writes a
 * line of text for each packet or event. Byte fills a buffer until WholeLength says the packet is
 * complete, then Flush has Describe put it into words and empties the buffer. A byte going one way
 * first flushes the other way, so at most one buffer holds anything. Cut writes out what is
 * unfinished, and the newest living trace is the one Trace returns.
 */
#include "pc/wire_trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {

namespace {

WireTrace *current = nullptr;

struct Command {
    uint8_t id;
    const char *name;
    bool data; // carries data and a checksum after its header
};

// Every command either side of the link uses.
constexpr Command Commands[] = {
    {0x06, "VAR", true},  {0x09, "CTS", false}, {0x15, "DATA", true}, {0x36, "EXIT", true},
    {0x56, "ACK", false}, {0x5A, "ERR", false}, {0x68, "RDY", false}, {0x6D, "SCR", false},
    {0x87, "CMD", false}, {0x92, "EOT", false}, {0xA2, "REQ", true},  {0xC9, "RTS", true},
};
constexpr uint8_t Var = 0x06, Exit = 0x36, Cmd = 0x87, Req = 0xA2, Rts = 0xC9;
constexpr uint8_t BackupType = 0x1D;
constexpr size_t HeaderBytes = 4, SumBytes = 2, NameField = 8;

const Command *Find(uint8_t id) {
    for (const Command &c : Commands)
        if (c.id == id) return &c;
    return nullptr;
}

// Two digits are the least it gives: 6 becomes 06, while a word such as 0x1234 keeps all four.
std::string Hex(unsigned value) {
    char text[8];
    snprintf(text, sizeof text, "%02X", value);
    return text;
}

// Low byte first: 0x90 0x05 is 0x0590, or 1424.
unsigned Word(const uint8_t *bytes) {
    return unsigned(bytes[0] | bytes[1] << 8);
}

// The packet's whole length once its header is in; 0 before, and for a command not known,
// which runs on until the other side speaks.
size_t WholeLength(const std::vector<uint8_t> &bytes) {
    const Command *c = bytes.size() < HeaderBytes ? nullptr : Find(bytes[1]);
    if (!c) return 0;
    // A DATA packet with length word 1424 is 4 + 1424 + 2 = 1430 bytes long. For a command without
    // data the length word counts nothing, so an ACK with length word 5 still ends after 4 bytes.
    return HeaderBytes + (c->data ? Word(&bytes[2]) + SumBytes : 0);
}

// A name one word wide: what is no visible character (a space included), and the backslash and
// quote a reader takes for more, as \xNN.
std::string NameText(const uint8_t *name, size_t length) {
    std::string text;
    for (size_t i = 0; i < length; i++) {
        uint8_t c = name[i];
        bool plain = c > 0x20 && c < 0x7F && c != '\\' && c != '"';
        text += plain ? std::string(1, char(c)) : "\\x" + Hex(c);
    }
    return text;
}

// What the data of a variable header say: size, type and name, or a backup's four sections.
std::string HeaderFields(const uint8_t *data, size_t have) {
    // The four words sit at offsets 0, 3, 5 and 7 around the type byte at 2, so nine bytes must be
    // there.
    if (have >= 9 && data[2] == BackupType)
        return " type=1D sections=" + std::to_string(Word(data)) + "," +
               std::to_string(Word(data + 3)) + "," + std::to_string(Word(data + 5)) + "," +
               std::to_string(Word(data + 7));
    if (have < 4) return "";
    // The length byte comes off the wire, so the name is also held to the field's width and to the
    // bytes that arrived. The check above keeps have - 4 from wrapping.
    size_t name = std::min({size_t(data[3]), NameField, have - 4});
    return " size=" + std::to_string(Word(data)) + " type=" + Hex(data[2]) +
           " name=" + NameText(data + 4, name);
}

// Needs at least one byte, which Flush ensures by returning early on an empty buffer.
std::string Describe(const std::vector<uint8_t> &bytes) {
    std::string text = Hex(bytes[0]);
    if (bytes.size() >= 2) text += " " + CommandName(bytes[1]);
    if (bytes.size() < HeaderBytes) return text + " cut=" + std::to_string(bytes.size()) + "/?";
    uint8_t id = bytes[1];
    unsigned length = Word(&bytes[2]);
    text += " len=" + std::to_string(length);
    const Command *c = Find(id);
    if (!c) return text + " bytes=" + std::to_string(bytes.size());
    if (id == Cmd) text += " key=" + Hex(length);
    if (!c->data) return text;
    size_t whole = WholeLength(bytes);
    const uint8_t *data = bytes.data() + HeaderBytes;
    // Data bytes present, without the checksum: a whole packet of length 5 has 7 bytes after its
    // header, and have is 5.
    size_t have = std::min<size_t>(length, bytes.size() - HeaderBytes);
    if (id == Var || id == Req || id == Rts) text += HeaderFields(data, have);
    if (id == Exit && have >= 1) text += " code=" + Hex(data[0]);
    // Past this return all the data and both checksum bytes are in the buffer, so the sum below
    // stays within it.
    if (bytes.size() < whole)
        return text + " cut=" + std::to_string(bytes.size()) + "/" + std::to_string(whole);
    unsigned sum = 0;
    for (size_t i = 0; i < length; i++)
        sum += data[i];
    // Only the low 16 bits count: a sum of 0x12345 matches a checksum word of 0x2345.
    return text + (uint16_t(sum) == Word(data + length) ? " sum=ok" : " sum=bad");
}

constexpr const char *Legend = "# tarvik wire trace: ms since its start; > to the calculator, "
                               "< from it, ! the link's own event\n";

} // namespace

std::unique_ptr<WireTrace> WireTrace::Open(const std::string &path, Clock &clock,
                                           std::string &error) {
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<WireTrace> trace(new WireTrace(file, clock));
    std::fputs(Legend, file);
    std::fflush(file);
    return trace;
}

WireTrace::WireTrace(std::FILE *file, Clock &clock)
    : file_(file), clock_(clock), start_(clock.Micros()) {
    current = this;
}

WireTrace::~WireTrace() {
    // Must come before the file is closed, as it may still write a last line.
    Cut();
    std::fclose(file_);
    if (current == this) current = nullptr;
}

WireTrace *Trace() {
    return current;
}

std::string CommandName(uint8_t id) {
    const Command *c = Find(id);
    return c ? c->name : "?" + Hex(id);
}

void WireTrace::Write(const char *mark, const std::string &text) {
    std::fprintf(file_, "%.1f %s %s\n", double(clock_.Micros() - start_) / 1000, mark,
                 text.c_str());
    std::fflush(file_);
}

void WireTrace::Flush(Way way) {
    std::vector<uint8_t> &bytes = packets_[int(way)];
    if (bytes.empty()) return;
    // Write reads the clock now, so the line bears the time the packet ended or was cut, not when
    // its first byte came.
    Write(way == Way::ToCalc ? ">" : "<", Describe(bytes));
    bytes.clear();
}

void WireTrace::Byte(Way way, uint8_t byte) {
    Flush(way == Way::ToCalc ? Way::FromCalc : Way::ToCalc);
    std::vector<uint8_t> &bytes = packets_[int(way)];
    bytes.push_back(byte);
    // WholeLength gives 0 until the header is in, which never equals the size here, as a byte has
    // just been added.
    if (bytes.size() == WholeLength(bytes)) Flush(way);
}

void WireTrace::Event(const std::string &text) {
    Write("!", text);
}

void WireTrace::TimeOut(Way way, uint8_t awaited, int bit, const char *lines, bool release,
                        unsigned ms) {
    const std::vector<uint8_t> &bytes = packets_[int(way)];
    std::string text = std::string("timeout way=") + (way == Way::ToCalc ? ">" : "<");
    // The command byte already received or sent names the packet; awaited serves only while fewer
    // than two bytes are there.
    if (bytes.size() >= 2)
        text += " packet=" + CommandName(bytes[1]);
    else if (awaited != 0)
        text += " packet=" + CommandName(awaited);
    size_t whole = WholeLength(bytes);
    // Names the byte that failed to cross, one past those held: after 5 bytes of an 11-byte packet
    // it reads byte=6/11.
    text += " byte=" + std::to_string(bytes.size() + 1) + "/" +
            (whole ? std::to_string(whole) : std::string("?"));
    char rest[80];
    snprintf(rest, sizeof rest, " bit=%d line=%s awaits=%s after=%.1fs", bit, lines,
             release ? "release" : "pull", ms / 1000.0);
    // Comes after the text is built, because it empties the buffer bytes refers to, and before the
    // event, so the cut packet's line stands above the timeout that ended it.
    Cut();
    Event(text + rest);
}

void WireTrace::Cut() {
    Flush(Way::ToCalc);
    Flush(Way::FromCalc);
}

// A quote inside would end the value early: it is written \x22.
std::string WireTrace::Quoted(const std::string &value) {
    std::string text;
    for (char c : value)
        text += c == '"' ? std::string("\\x22") : std::string(1, c);
    // An empty value is quoted too, so that its key is still followed by something a reader can
    // see.
    return text.find(' ') == std::string::npos && !text.empty() ? text : '"' + text + '"';
}

} // namespace pc
