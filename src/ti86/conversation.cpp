#include "ti86/conversation.h"

namespace ti86 {

namespace {

constexpr uint8_t DirectoryType = 0x15; // the type a REQ for the listing carries
constexpr size_t MaxName = 8;

struct Header {
    uint16_t size;
    uint8_t type;
    std::string name;
};

// Size, type, name length and name; a header whose name is longer than 8, or than the packet,
// is none the calculator takes.
std::optional<Header> ReadHeader(const std::vector<uint8_t> &data) {
    if (data.size() < 4) return std::nullopt;
    size_t length = data[3];
    if (length > MaxName || data.size() < 4 + length) return std::nullopt;
    return Header{uint16_t(data[0] | data[1] << 8), data[2],
                  std::string(data.begin() + 4, data.begin() + 4 + long(length))};
}

// The header the calculator sends for one of its variables: the name padded with spaces to 8.
std::vector<uint8_t> HeaderOf(const Variable &variable) {
    size_t size = variable.data.size();
    std::vector<uint8_t> header{uint8_t(size), uint8_t(size >> 8), variable.type,
                                uint8_t(variable.name.size())};
    std::string name = variable.name;
    name.resize(MaxName, ' ');
    header.insert(header.end(), name.begin(), name.end());
    return header;
}

// Free memory as the listing gives it: bits 16-23, then bits 0-15 low byte first.
std::vector<uint8_t> FreeBytes(uint32_t free) {
    return {uint8_t(free >> 16), uint8_t(free), uint8_t(free >> 8)};
}

Packet Bare(uint8_t command) {
    return {command, {}, true};
}
Packet Carrying(uint8_t command, std::vector<uint8_t> data) {
    return {command, std::move(data), true};
}

} // namespace

std::vector<Packet> Conversation::Answer(const Packet &packet) {
    if (stage_ != Stage::Idle && packet.command == Awaited(stage_)) return Continue(packet);
    // Anything else ends the exchange; it may well be the PC starting a new one.
    stage_ = Stage::Idle;
    return Begin(packet);
}

uint8_t Conversation::Awaited(Stage stage) {
    switch (stage) {
    case Stage::Offered:
        return Cts;
    case Stage::Accepted:
        return Data;
    case Stage::Stored:
        return Eot;
    default:
        return Ack;
    }
}

std::vector<Packet> Conversation::Begin(const Packet &packet) {
    if (!packet.intact) return {};
    switch (packet.command) {
    case Req:
        return Request(packet.data);
    case Rts:
        return Offer(packet.data);
    case Scr:
        return Screen();
    default:
        return {};
    }
}

std::vector<Packet> Conversation::Continue(const Packet &packet) {
    switch (stage_) {
    case Stage::Listing:
        return NextListed();
    case Stage::Offering:
        stage_ = Stage::Offered;
        return {};
    case Stage::Offered:
        stage_ = Stage::Sent;
        return {Bare(Ack), Carrying(Data, variable_.data)};
    case Stage::Accepting:
        stage_ = Stage::Accepted;
        return {};
    case Stage::Accepted:
        return Take(packet);
    default: // the last packet of an exchange
        stage_ = Stage::Idle;
        return {};
    }
}

std::vector<Packet> Conversation::Request(const std::vector<uint8_t> &data) {
    std::optional<Header> header = ReadHeader(data);
    if (!header) return Refuse(Refused);
    if (header->type == DirectoryType) return Listing();
    const Variable *variable = memory_.Find(header->name);
    if (!variable) return Refuse(Refused);
    variable_ = *variable;
    stage_ = Stage::Offering;
    return {Bare(Ack), Carrying(Var, HeaderOf(variable_))};
}

std::vector<Packet> Conversation::Listing() {
    listed_ = 0;
    stage_ = Stage::Listing;
    return {Bare(Ack), Carrying(Data, FreeBytes(memory_.Free()))};
}

std::vector<Packet> Conversation::NextListed() {
    const std::vector<Variable> &variables = memory_.Variables();
    if (listed_ == variables.size()) {
        stage_ = Stage::ListingEnd;
        return {Bare(Eot)};
    }
    return {Carrying(Var, HeaderOf(variables[listed_++]))};
}

std::vector<Packet> Conversation::Offer(const std::vector<uint8_t> &data) {
    std::optional<Header> header = ReadHeader(data);
    if (!header || header->name.empty()) return Refuse(Refused);
    if (!memory_.Fits(header->size, header->name)) return Refuse(OutOfMemory);
    variable_ = {.type = header->type, .name = header->name, .data = {}};
    announced_ = header->size;
    stage_ = Stage::Accepting;
    return {Bare(Ack), Bare(Cts)};
}

// A damaged packet, or data of another size than announced, is not stored and not acknowledged.
std::vector<Packet> Conversation::Take(const Packet &data) {
    if (!data.intact || data.data.size() != announced_) {
        stage_ = Stage::Idle;
        return {};
    }
    variable_.data = data.data;
    memory_.Store(variable_);
    stage_ = Stage::Stored;
    return {Bare(Ack)};
}

std::vector<Packet> Conversation::Screen() {
    stage_ = Stage::Shown;
    const std::array<uint8_t, LcdBytes> &lcd = memory_.Lcd();
    return {Bare(Ack), Carrying(Data, std::vector<uint8_t>(lcd.begin(), lcd.end()))};
}

std::vector<Packet> Conversation::Refuse(uint8_t reason) {
    stage_ = Stage::Idle;
    return {Bare(Ack), Carrying(Exit, {reason})};
}

} // namespace ti86
