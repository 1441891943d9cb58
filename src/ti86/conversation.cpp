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

// The header the calculator sends for one of its variables. Its listing pads the name with
// spaces to 8; the answer to a request does not.
std::vector<uint8_t> HeaderOf(const Variable &variable, bool padded) {
    size_t size = variable.data.size();
    std::vector<uint8_t> header{uint8_t(size), uint8_t(size >> 8), variable.type,
                                uint8_t(variable.name.size())};
    std::string name = variable.name;
    if (padded) name.resize(MaxName, ' ');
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
// An ACK carries the data length of the packet it acknowledges.
Packet Acknowledging(const Packet &packet) {
    return {Ack, {}, true, uint16_t(packet.data.size())};
}
Packet Carrying(uint8_t command, std::vector<uint8_t> data) {
    return {command, std::move(data), true};
}

} // namespace

std::vector<Packet> Conversation::Answer(const Packet &packet) {
    if (stage_ == Stage::Idle) return Begin(packet);
    // Within an exchange it waits for the one packet that goes on with it and ignores the rest.
    if (packet.command == Awaited(stage_)) return Continue(packet);
    return {};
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
        return Request(packet);
    case Rts:
        return Offer(packet);
    case Scr:
        return Screen(packet);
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
        return {Acknowledging(packet), Carrying(Data, variable_.data)};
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

std::vector<Packet> Conversation::Request(const Packet &request) {
    std::optional<Header> header = ReadHeader(request.data);
    if (!header) return Refuse(request, Refused);
    if (header->type == DirectoryType) return Listing(request);
    const Variable *variable = memory_.Find(header->name);
    if (!variable) return Refuse(request, Refused);
    variable_ = *variable;
    stage_ = Stage::Offering;
    return {Acknowledging(request), Carrying(Var, HeaderOf(variable_, false))};
}

std::vector<Packet> Conversation::Listing(const Packet &request) {
    listed_ = 0;
    stage_ = Stage::Listing;
    return {Acknowledging(request), Carrying(Data, FreeBytes(memory_.Free()))};
}

std::vector<Packet> Conversation::NextListed() {
    const std::vector<Variable> &variables = memory_.Variables();
    if (listed_ == variables.size()) {
        stage_ = Stage::ListingEnd;
        return {Bare(Eot)};
    }
    return {Carrying(Var, HeaderOf(variables[listed_++], true))};
}

std::vector<Packet> Conversation::Offer(const Packet &offer) {
    std::optional<Header> header = ReadHeader(offer.data);
    if (!header || header->name.empty()) return Refuse(offer, Refused);
    // Decided before the CTS, as a real calculator decides: its file's room is made now, so a
    // full disk is refused as memory full rather than found once the data is in.
    if (!memory_.Reserve(header->type, header->name, header->size))
        return Refuse(offer, OutOfMemory);
    variable_ = {.type = header->type, .name = header->name, .data = {}};
    announced_ = header->size;
    stage_ = Stage::Accepting;
    return {Acknowledging(offer), Bare(Cts)};
}

// A damaged packet, or data of another size than announced, is not stored and not acknowledged;
// nor is data its room was not enough for after all (a disk that reserves nothing).
std::vector<Packet> Conversation::Take(const Packet &data) {
    variable_.data = data.data;
    if (!data.intact || data.data.size() != announced_ || !memory_.Store(variable_)) {
        stage_ = Stage::Idle;
        return {};
    }
    stage_ = Stage::Stored;
    return {Acknowledging(data)};
}

std::vector<Packet> Conversation::Screen(const Packet &request) {
    stage_ = Stage::Shown;
    const std::array<uint8_t, LcdBytes> &lcd = memory_.Lcd();
    return {Acknowledging(request), Carrying(Data, std::vector<uint8_t>(lcd.begin(), lcd.end()))};
}

std::vector<Packet> Conversation::Refuse(const Packet &packet, uint8_t reason) {
    stage_ = Stage::Idle;
    return {Acknowledging(packet), Carrying(Exit, {reason})};
}

} // namespace ti86
