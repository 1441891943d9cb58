#pragma once
#include "ti86/memory.h"
#include "ti86/packets.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace ti86 {

// The calculator's side of the link conversations. Those the PC starts: the directory listing,
// sending a variable, taking one in (silently, or as the calculator's receive mode takes it), a
// restore, the screen dump and remote keys. Those the calculator starts from its LINK menu: SEND
// of chosen variables, and SEND BCKUP. Each packet from the PC gets its answer, possibly none.
class Conversation {
  public:
    // Reasons an EXIT packet carries.
    static constexpr uint8_t Refused = 0x01; // no such variable, a header it cannot take; stop
    static constexpr uint8_t Skipped = 0x02; // the receiver passes over this variable
    static constexpr uint8_t OutOfMemory = 0x03;

    explicit Conversation(Memory &memory) : memory_(memory) {}

    std::vector<Packet> Answer(const Packet &packet);
    bool Idle() const { return stage_ == Stage::Idle; }
    // Its own send's variable is offered and acknowledged: it waits as long as it takes for the
    // receiver to clear it to send, skip it or stop it, as the receiver may be asking its user.
    bool AwaitsReceiver() const { return stage_ == Stage::Offered && own_; }
    // Gives up the exchange in progress; what is left of its own send was not taken.
    void Reset();

    // Its own sends, begun whatever it was doing: the packet that opens each.
    std::vector<Packet> SendVariables(std::vector<Variable> variables);
    std::vector<Packet> SendBackup();
    // Its user declines the next restore; otherwise the user agrees to each at once.
    void RefuseNextRestore() { refuseRestore_ = true; }

    const std::vector<uint16_t> &KeysTaken() const { return keys_; }
    // "key NAME", "received NAME", "restored", "sent NAME" ("sent backup" for a backup), and for
    // its own send "skipped NAME" or "not taken NAME (no answer|stopped|interrupted)": what
    // happened since the last call.
    std::vector<std::string> TakeEvents();

  private:
    enum class Stage {
        Idle,
        Listing,    // a listing packet is out; the PC's ACK asks for the next
        ListingEnd, // EOT is out
        Offering,   // a variable's header is out (VAR); the PC acknowledges...
        Offered,    // ...and clears it to send (CTS), or, for its own send, skips or stops it
        Sent,       // a data packet is out; the PC acknowledges
        Ending,     // the EOT of its own send is out; the PC acknowledges
        Accepting,  // CTS is out; the PC acknowledges...
        Accepted,   // ...and sends the data: one packet, or each section of a backup
        Refusing,   // a variable of the PC's send is refused; the PC acknowledges, then goes on
        Stored,     // a variable is in; the PC ends with EOT, or sends the next
        Shown,      // the screen is out
    };

    // What it sends: a header, then its data in one packet or several.
    struct Outgoing {
        std::vector<uint8_t> header;
        std::vector<std::vector<uint8_t>> sections;
        std::string name; // for the event once it is across
    };
    // How what it takes in came: as a silent send (RTS), in the receive mode (VAR), or a restore.
    enum class Incoming { Silent, Manual, Restore };

    bool Awaits(uint8_t command) const;
    std::vector<Packet> Begin(const Packet &packet);
    std::vector<Packet> Continue(const Packet &packet);
    std::vector<Packet> Listing(const Packet &request);
    std::vector<Packet> NextListed();
    std::vector<Packet> Request(const Packet &request);
    std::vector<Packet> Cleared(const Packet &packet);
    std::vector<Packet> Delivered();
    std::vector<Packet> NextOutgoing();
    std::vector<Packet> Offer(const Packet &offer, Incoming incoming);
    std::vector<Packet> Restore(const Packet &offer);
    std::vector<Packet> Take(const Packet &data);
    bool Finish();
    std::vector<Packet> Screen(const Packet &request);
    std::vector<Packet> Key(const Packet &key);
    std::vector<Packet> Refuse(const Packet &packet, uint8_t reason);
    void Abandon(const std::string &why);

    Memory &memory_;
    Stage stage_ = Stage::Idle;
    size_t listed_ = 0;
    // Its send: what is left of it, the section of the front one now out, and whether it is its
    // own (not the answer to a request) and ends with EOT.
    std::deque<Outgoing> outgoing_;
    size_t section_ = 0;
    bool own_ = false, endsWithEot_ = false;
    // What it takes in: how it came, the variable, the lengths of its data packets and those in.
    Incoming incoming_ = Incoming::Silent;
    Variable variable_;
    std::vector<uint16_t> lengths_;
    std::vector<std::vector<uint8_t>> taken_;
    bool refuseRestore_ = false;
    std::vector<uint16_t> keys_;
    std::vector<std::string> events_;
};

} // namespace ti86
