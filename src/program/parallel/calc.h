#pragma once
// The calculator link: the two-line bit driver over a printer port and the packets of the
// calculator's link protocol.
#include <cstdint>

// What the line driver takes from the program around it:
//  - TimeDelay (state/state.h), the ticks a byte may take before it times out;
//  - TimedOut (state/state.h), the latch its first time-out sets and the caller clears;
//  - TimeOut() (state/signals.h), the notice shown when the latch is first set.

// Command ids.
constexpr uint8_t VAR = 0x06, CTS = 0x09, DATA = 0x15, ACK = 0x56, SCR = 0x6D, CMD = 0x87,
                  EOT = 0x92, REQ = 0xA2, RTS = 0xC9;
constexpr uint8_t RDY = 0x68; // the ready check: is a calculator there?
// The receiver found a packet's sum wrong: the packet is to be sent again.
constexpr uint8_t ERR = 0x5A;
// How often a packet the calculator asks for again goes again.
constexpr int MostResends = 3;
// A refusal, either way (no such variable, memory full, a transfer declined): one data byte
// gives the reason. A receiver that skips one variable lets the sender go on with the next.
constexpr uint8_t EXIT = 0x36, ExitStop = 0x01, ExitSkip = 0x02, ExitMemoryFull = 0x03;
// The type code of a whole-memory backup's header.
constexpr uint8_t BackupType = 0x1D;
// The type code a request by name alone carries: the calculator serves a request by the name it
// carries, whatever its type (a real one was asked with this one for a number, and served it).
constexpr uint8_t ByNameType = 0x1E;

// A printer port's registers lie at its base address: data (written), then status (read), then
// control (written).
constexpr int16_t StatusOffset = 1, ControlOffset = 2;

extern int16_t Out;        // data-register address
extern int16_t In;         // status-register address
extern uint16_t StartTime; // tick count when the current byte began
extern uint8_t GenPack[4]; // last packet header received
extern uint16_t GenData;   // its data length
extern uint8_t Awaited;    // the packet the conversation expects next, for the trace; 0: any

// Line driver.
int16_t PortAddr(int8_t Num);
void Send(uint8_t value, int16_t addr);
uint8_t Receive(int16_t addr);
void Clr(int16_t addr);
void InitPort(int16_t addr);
void ToCalc(int8_t data);
uint8_t FromCalc();
// After a time-out: waits until the calculator, quiet since the wait that timed out began, has
// given up on the conversation it was in, so that it takes the next one.
void AwaitCalcGiveUp();
// Both lines released: nobody is sending.
bool LinesIdle();
// The end of every conversation: after a time-out pause pauseMs, clear the latch. A notice it
// showed stays.
void EndLink(unsigned pauseMs);
// The end of a conversation that may have left a lamp lit: EndLink(150), then both lamps out.
void EndConversation();
// Waits up to ms (0: for ever) for the calculator to begin a packet, looking at the lines about
// once a millisecond; with stopOnKey a key pressed (and taken) ends the wait too.
enum class Waited : uint8_t { Begun, TimeUp, Key };
Waited AwaitCalc(unsigned long ms, bool stopOnKey);

// Packets.
void EPacket(int8_t PackType);
void DPacket(int8_t PackType, uint16_t DataSize);
void SendVarHeader(uint16_t size, uint8_t type, uint8_t nlength, const char *name, int8_t padded);
void SendInt(uint16_t num);
// n data bytes and their sum: the rest of a data packet whose header DPacket sent.
void SendBytes(const uint8_t *data, uint16_t n);
uint16_t ReceiveInt(); // low byte first, as SendInt sends it
// The answer to the data packet just sent (id, with the n bytes of data), read as PacketType
// reads it. While the calculator answers ERR, the packet goes again, at most MostResends times;
// the last answer's id is returned, ERR when the packet never came across whole.
uint8_t AnswerTo(int8_t id, const uint8_t *data, uint16_t n);
void Head(int8_t b1, int8_t b2, int8_t b3, int8_t b4);
uint8_t PacketType();
void GetPVarHeader(uint16_t &size, uint8_t &type, uint8_t &nlength, char *name);
void GetVarHeader(uint16_t &size, uint8_t &type, uint8_t &nlength, char *name);
void WasteBytes(int16_t num);
