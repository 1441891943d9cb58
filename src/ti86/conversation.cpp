#include "ti86/conversation.h"

#include "ti86/backup.h"
#include "ti86/keys.h"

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

// The header the calculator sends for one of its variables. Its listing and its answer to a
// request pad the name with spaces to 8; its own send does not.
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

// A real TI-86's CTS, and the EOT that ends its listing, carry the length of a padded variable
// header in their length word.
constexpr uint16_t PaddedLength = uint16_t(4 + MaxName);

Packet Bare(uint8_t command, uint16_t length = 0) {
    return {command, {}, true, length};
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
    if (stage_ != Stage::Idle && Awaits(packet.command)) return Continue(packet);
    // Any other packet ends the exchange it interrupts, as on a real TI-86: PC software relies on
    // it (an EOT for the last ACK of a listing, a screen left unacknowledged). One that begins an
    // exchange begins its own at once.
    Abandon("interrupted");
    stage_ = Stage::Idle;
    return Begin(packet);
}

bool Conversation::Awaits(uint8_t command) const {
    switch (stage_) {
    case Stage::Idle:
        return false;
    case Stage::Offered:
        return command == Cts || (own_ && command == Exit);
    case Stage::Accepted:
        return command == Data;
    case Stage::Stored:
        return command == Eot;
    default:
        return command == Ack;
    }
}

std::vector<Packet> Conversation::Begin(const Packet &packet) {
    if (!packet.intact) return {};
    switch (packet.command) {
    case Req:
        return Request(packet);
    case Rts:
        return Offer(packet, Incoming::Silent);
    case Var:
        return Offer(packet, Incoming::Manual);
    case Scr:
        return Screen(packet);
    case Cmd:
        return Key(packet);
    case Rdy:
        return {Acknowledging(packet)};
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
        return Cleared(packet);
    case Stage::Sent:
        return Delivered();
    case Stage::Accepting:
        stage_ = Stage::Accepted;
        return {};
    case Stage::Accepted:
        return Take(packet);
    case Stage::Refusing:
        stage_ = Stage::Stored;
        return {};
    case Stage::Stored: // the silent send's EOT goes unacknowledged
        stage_ = Stage::Idle;
        if (incoming_ == Incoming::Manual) return {Acknowledging(packet)};
        return {};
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
    outgoing_ = {{HeaderOf(*variable, true), {variable->data}, variable->name}};
    own_ = endsWithEot_ = false;
    stage_ = Stage::Offering;
    return {Acknowledging(request), Carrying(Var, outgoing_.front().header)};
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
        return {Bare(Eot, PaddedLength)};
    }
    return {Carrying(Var, HeaderOf(variables[listed_++], true))};
}

std::vector<Packet> Conversation::SendVariables(std::vector<Variable> variables) {
    Abandon("interrupted");
    for (Variable &variable : variables)
        outgoing_.push_back({HeaderOf(variable, false), {std::move(variable.data)}, variable.name});
    own_ = endsWithEot_ = true;
    return NextOutgoing();
}

// While it holds no variables of its own since, a backup it was given but could not read stands
// for its memory.
std::vector<Packet> Conversation::SendBackup() {
    std::optional<std::vector<uint8_t>> kept = memory_.KeptBackup();
    std::optional<Backup> backup;
    if (kept && memory_.Variables().empty()) backup = BackupFromBytes(*kept);
    if (!backup) {
        if (kept) memory_.ForgetBackup();
        backup = BackupOf(memory_.Variables());
    }
    Abandon("interrupted");
    if (backup) outgoing_.push_back({backup->Header(), backup->Sent(), "backup"});
    own_ = true;
    endsWithEot_ = false;
    return NextOutgoing();
}

// The PC clears the variable to come, or, for the calculator's own send, skips it or stops all.
std::vector<Packet> Conversation::Cleared(const Packet &packet) {
    if (packet.command == Cts) {
        section_ = 0;
        stage_ = Stage::Sent;
        return {Acknowledging(packet), Carrying(Data, outgoing_.front().sections[0])};
    }
    if (!packet.intact) {
        Abandon("interrupted");
        stage_ = Stage::Idle;
        return {};
    }
    std::vector<Packet> answer{Acknowledging(packet)};
    if (packet.data.empty() || packet.data[0] != Skipped) {
        Abandon("stopped");
        stage_ = Stage::Idle;
        return answer;
    }
    events_.push_back("skipped " + outgoing_.front().name);
    outgoing_.pop_front();
    std::vector<Packet> next = NextOutgoing();
    answer.insert(answer.end(), next.begin(), next.end());
    return answer;
}

std::vector<Packet> Conversation::Delivered() {
    const Outgoing &front = outgoing_.front();
    if (++section_ < front.sections.size()) return {Carrying(Data, front.sections[section_])};
    if (!own_) {
        stage_ = Stage::Idle;
        return {};
    }
    events_.push_back("sent " + front.name);
    outgoing_.pop_front();
    return NextOutgoing();
}

std::vector<Packet> Conversation::NextOutgoing() {
    if (!outgoing_.empty()) {
        stage_ = Stage::Offering;
        return {Carrying(Var, outgoing_.front().header)};
    }
    if (endsWithEot_) {
        stage_ = Stage::Ending;
        return {Bare(Eot)};
    }
    stage_ = Stage::Idle;
    return {};
}

// A variable's header, or a backup's in the receive mode. A variable of the receive mode that it
// refuses leaves it waiting for the PC's acknowledgement and the rest of its send.
std::vector<Packet> Conversation::Offer(const Packet &offer, Incoming incoming) {
    if (incoming == Incoming::Manual && offer.data.size() > 2 && offer.data[2] == BackupType)
        return Restore(offer);
    std::optional<Header> header = ReadHeader(offer.data);
    // Decided before the CTS, as a real calculator decides: its file's room is made now, so a
    // full disk is refused as memory full rather than found once the data is in.
    uint8_t refusal = !header || header->name.empty()                              ? Refused
                      : !memory_.Reserve(header->type, header->name, header->size) ? OutOfMemory
                                                                                   : 0;
    incoming_ = incoming;
    if (refusal) {
        std::vector<Packet> answer = Refuse(offer, refusal);
        if (incoming == Incoming::Manual) stage_ = Stage::Refusing;
        return answer;
    }
    variable_ = {.type = header->type, .name = header->name, .data = {}};
    lengths_ = {header->size};
    taken_.clear();
    stage_ = Stage::Accepting;
    return {Acknowledging(offer), Bare(Cts, PaddedLength)};
}

// Its user's consent comes at once, unless the user is to refuse this one.
std::vector<Packet> Conversation::Restore(const Packet &offer) {
    std::optional<std::array<uint16_t, 4>> lengths = BackupLengths(offer.data);
    if (!lengths) return Refuse(offer, Refused);
    if (refuseRestore_) {
        refuseRestore_ = false;
        return Refuse(offer, Refused);
    }
    incoming_ = Incoming::Restore;
    lengths_ = {(*lengths)[0], (*lengths)[1]};
    if ((*lengths)[2]) lengths_.push_back((*lengths)[2]);
    lengths_.push_back((*lengths)[3]);
    taken_.clear();
    stage_ = Stage::Accepting;
    return {Acknowledging(offer), Bare(Cts, PaddedLength)};
}

// A damaged packet is asked for again. Data of another size than announced is not kept and not
// acknowledged; nor is a variable its room was not enough for after all (a disk that reserves
// nothing), nor the last section of a restore that cannot be kept.
std::vector<Packet> Conversation::Take(const Packet &data) {
    if (!data.intact) return {Bare(Err)};
    if (data.data.size() != lengths_[taken_.size()]) {
        stage_ = Stage::Idle;
        return {};
    }
    taken_.push_back(data.data);
    if (taken_.size() == lengths_.size() && !Finish()) {
        stage_ = Stage::Idle;
        return {};
    }
    return {Acknowledging(data)};
}

// A restore replaces the whole memory: with the variables of a backup of its own making, or with
// one it did not make, kept as it came. False when what was sent could not be kept; for a
// restore, the old memory is then kept whole. Its user agreed before the first section came, and
// what it writes is known only once the last is in, so a restore that does not fit can only be
// refused by leaving the last section unacknowledged.
bool Conversation::Finish() {
    if (incoming_ != Incoming::Restore) {
        variable_.data = taken_[0];
        if (!memory_.Store(variable_)) return false;
        events_.push_back("received " + variable_.name);
        stage_ = Stage::Stored;
        return true;
    }
    Backup backup;
    backup.sections = {taken_.front(), taken_[1], {}, taken_.back()};
    if (taken_.size() == 4) backup.sections[2] = taken_[2];
    std::optional<std::vector<Variable>> variables = VariablesOf(backup);
    bool replaced = variables ? memory_.Replace(std::move(*variables), std::nullopt)
                              : memory_.Replace({}, backup.Bytes());
    if (!replaced) return false;
    events_.push_back("restored");
    stage_ = Stage::Idle;
    return true;
}

std::vector<Packet> Conversation::Screen(const Packet &request) {
    stage_ = Stage::Shown;
    const std::array<uint8_t, LcdBytes> &lcd = memory_.Lcd();
    return {Acknowledging(request), Carrying(Data, std::vector<uint8_t>(lcd.begin(), lcd.end()))};
}

// The key is taken at once (it runs no programs; it keeps a log of the keys): its second ACK
// follows the first.
std::vector<Packet> Conversation::Key(const Packet &key) {
    keys_.push_back(key.length);
    events_.push_back("key " + KeyName(key.length));
    return {Acknowledging(key), Acknowledging(key)};
}

std::vector<Packet> Conversation::Refuse(const Packet &packet, uint8_t reason) {
    stage_ = Stage::Idle;
    return {Acknowledging(packet), Carrying(Exit, {reason})};
}

void Conversation::Reset() {
    Abandon("no answer");
    stage_ = Stage::Idle;
}

// Each variable of its own send still to go is told of once, as the send ends without it.
void Conversation::Abandon(const std::string &why) {
    if (own_ && stage_ != Stage::Idle)
        for (const Outgoing &left : outgoing_)
            events_.push_back("not taken " + left.name + " (" + why + ")");
    outgoing_.clear();
}

std::vector<std::string> Conversation::TakeEvents() {
    std::vector<std::string> events;
    events.swap(events_);
    return events;
}

} // namespace ti86
