// The packets of the calculator's link protocol, built and read byte by byte on the line driver.
#include "console/console.h"
#include "parallel/calc.h"

uint8_t GenPack[4];
uint16_t GenData;
uint8_t Awaited;

namespace {

constexpr uint8_t PcMachine = 0x06; // the machine byte of every packet the PC sends
constexpr int NameField = 8;

void SendSummed(uint8_t byte, uint16_t &sum) {
    ToCalc(int8_t(byte));
    sum = uint16_t(sum + byte);
}

// The fields before the name; the name's bytes follow.
void GetVarFields(uint16_t &size, uint8_t &type, uint8_t &nlength) {
    size = ReceiveInt();
    type = FromCalc();
    nlength = FromCalc();
}

} // namespace

void EPacket(int8_t PackType) {
    DPacket(PackType, 0);
}

void DPacket(int8_t PackType, uint16_t DataSize) {
    Head(int8_t(PcMachine), PackType, int8_t(DataSize & 0xFF), int8_t(DataSize >> 8));
}

void SendVarHeader(uint16_t size, uint8_t type, uint8_t nlength, const char *name, int8_t padded) {
    uint16_t sum = 0;
    SendSummed(uint8_t(size), sum);
    SendSummed(uint8_t(size >> 8), sum);
    SendSummed(type, sum);
    SendSummed(nlength, sum);
    for (int i = 0; i < NameField; i++) {
        if (i < nlength)
            SendSummed(uint8_t(name[i]), sum);
        else if (padded)
            SendSummed(' ', sum);
    }
    if (nlength == 0) ToCalc(0);
    SendInt(sum);
}

void SendInt(uint16_t num) {
    ToCalc(int8_t(num & 0xFF));
    ToCalc(int8_t(num >> 8));
}

void SendBytes(const uint8_t *data, uint16_t n) {
    uint16_t sum = 0;
    for (unsigned i = 0; i < n; i++)
        SendSummed(data[i], sum);
    SendInt(sum);
}

uint8_t AnswerTo(int8_t id, const uint8_t *data, uint16_t n) {
    for (int resends = 0; PacketType() == ERR && resends < MostResends; resends++) {
        TraceResend(uint8_t(id), resends + 1);
        DPacket(id, n);
        SendBytes(data, n);
    }
    return GenPack[1];
}

uint16_t ReceiveInt() {
    uint8_t low = FromCalc();
    return uint16_t(low | FromCalc() << 8);
}

void Head(int8_t b1, int8_t b2, int8_t b3, int8_t b4) {
    ToCalc(b1);
    ToCalc(b2);
    ToCalc(b3);
    ToCalc(b4);
}

uint8_t PacketType() {
    for (uint8_t &b : GenPack)
        b = FromCalc();
    GenData = uint16_t(GenPack[3] * 256 + GenPack[2]);
    Awaited = 0;
    return GenPack[1];
}

// A name length above 8 would run past the 9-byte name buffer: the name is cut at 8.
void GetPVarHeader(uint16_t &size, uint8_t &type, uint8_t &nlength, char *name) {
    GetVarFields(size, type, nlength);
    for (int i = 0; i < NameField; i++)
        name[i] = char(FromCalc());
    name[nlength < NameField ? nlength : NameField] = 0;
}

void GetVarHeader(uint16_t &size, uint8_t &type, uint8_t &nlength, char *name) {
    GetVarFields(size, type, nlength);
    // Name bytes beyond 8 are read, to stay in step with the packet, but not kept.
    for (int i = 0; i < nlength; i++) {
        uint8_t b = FromCalc();
        if (i < NameField) name[i] = char(b);
    }
}

void WasteBytes(int16_t num) {
    for (int16_t i = 0; i < num; i++)
        FromCalc();
}
