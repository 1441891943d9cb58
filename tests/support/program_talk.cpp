/*
 * Plays the PC's side of the listing, get and send exchanges with the program's packet routines,
 * checking each answer with EXPECT. PacketType takes in the next packet's header and leaves its
 * length in GenData, so the bytes that follow must be consumed before the next call. The
 * expectations don't stop the conversation; a wrong packet is recorded and the steps go on.
 */
#include "tests/support/program_talk.h"

#include "parallel/calc.h"
#include "state/state.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace {

void SendHeader(uint8_t command, const ti86::Variable &variable) {
    // The 4 covers the size (2 bytes), the type and the name's length; "ABC" makes 7.
    DPacket(command, uint16_t(4 + variable.name.size()));
    SendVarHeader(uint16_t(variable.data.size()), variable.type, uint8_t(variable.name.size()),
                  variable.name.c_str(), 0);
}

} // namespace

std::vector<Listed> AsListed(const std::vector<ti86::Variable> &variables) {
    std::vector<Listed> listed;
    for (const ti86::Variable &variable : variables)
        listed.push_back({variable.name, variable.type, uint16_t(variable.data.size())});
    return listed;
}

Listing ListCalculator() {
    Listing listing;
    DPacket(REQ, 5);
    SendVarHeader(0, 0x15, 0, "", 0);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), DATA);
    uint32_t b0 = FromCalc(), b1 = FromCalc(), b2 = FromCalc();
    WasteBytes(2);
    EPacket(ACK);
    // The top byte comes first, then the low and the middle one: 01 8A 7F is 0x17F8A, or 98,186.
    listing.free = b0 << 16 | b2 << 8 | b1;
    while (PacketType() == VAR) {
        uint16_t size;
        uint8_t type, nlength;
        char name[9];
        GetPVarHeader(size, type, nlength, name);
        WasteBytes(2);
        EPacket(ACK);
        listing.variables.push_back({name, type, size});
    }
    // The loop has already taken in the packet that ended it, so its id is checked in GenPack
    // instead of reading another.
    EXPECT_EQ(GenPack[1], EOT);
    EPacket(ACK);
    return listing;
}

std::vector<uint8_t> GetVariable(const ti86::Variable &variable) {
    SendHeader(REQ, variable);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), VAR);
    // Skips the variable header unread, together with the 2 checksum bytes that GenData does not
    // count.
    WasteBytes(int16_t(GenData + 2));
    EPacket(ACK);
    EPacket(CTS);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), DATA);
    std::vector<uint8_t> data;
    for (uint16_t i = 0; i < GenData; i++)
        data.push_back(FromCalc());
    WasteBytes(2);
    EPacket(ACK);
    return data;
}

void SendVariable(const ti86::Variable &variable) {
    SendHeader(RTS, variable);
    EXPECT_EQ(PacketType(), ACK);
    EXPECT_EQ(PacketType(), CTS);
    EPacket(ACK);
    DPacket(DATA, uint16_t(variable.data.size()));
    // The checksum is the sum of the data bytes modulo 65536: 01 00 41 gives 0x42.
    uint16_t sum = 0;
    for (uint8_t byte : variable.data) {
        ToCalc(int8_t(byte));
        sum = uint16_t(sum + byte);
    }
    SendInt(sum);
    EXPECT_EQ(PacketType(), ACK);
    EPacket(EOT);
}

} // namespace testsupport
