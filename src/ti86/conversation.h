#pragma once
#include "ti86/memory.h"
#include "ti86/packets.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ti86 {

// The calculator's side of the link conversations: the directory listing, sending a variable,
// taking one in, and the screen dump. Each packet from the PC gets its answer, possibly none.
class Conversation {
  public:
    // Reasons carried by an EXIT packet.
    static constexpr uint8_t Refused = 0x01; // no such variable, or a header it cannot take
    static constexpr uint8_t OutOfMemory = 0x03;

    explicit Conversation(Memory &memory) : memory_(memory) {}

    std::vector<Packet> Answer(const Packet &packet);
    bool Idle() const { return stage_ == Stage::Idle; }
    void Reset() { stage_ = Stage::Idle; }

  private:
    enum class Stage {
        Idle,
        Listing,    // a listing packet is out; the PC's ACK asks for the next
        ListingEnd, // EOT is out
        Offering,   // the variable's header is out; the PC acknowledges...
        Offered,    // ...and clears it to send
        Sent,       // the variable's data is out
        Accepting,  // CTS is out; the PC acknowledges...
        Accepted,   // ...and sends the data
        Stored,     // the data is in; the PC ends with EOT
        Shown,      // the screen is out
    };

    static uint8_t Awaited(Stage stage);
    std::vector<Packet> Begin(const Packet &packet);
    std::vector<Packet> Continue(const Packet &packet);
    std::vector<Packet> Listing(const Packet &request);
    std::vector<Packet> NextListed();
    std::vector<Packet> Request(const Packet &request);
    std::vector<Packet> Offer(const Packet &offer);
    std::vector<Packet> Take(const Packet &data);
    std::vector<Packet> Screen(const Packet &request);
    std::vector<Packet> Refuse(const Packet &packet, uint8_t reason);

    Memory &memory_;
    Stage stage_ = Stage::Idle;
    size_t listed_ = 0;
    Variable variable_;      // the one being sent or taken in
    uint16_t announced_ = 0; // the size the PC announced for the one it sends
};

} // namespace ti86
