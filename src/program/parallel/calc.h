#pragma once
// The calculator link: the two-line bit driver over a printer port and the packets of the
// calculator's link protocol.
#include <cstdint>

// What the line driver takes from the program around it:
//  - TimeDelay (shell/state.h), the ticks a byte may take before it times out;
//  - TimedOut (shell/state.h), the latch its first time-out sets and the caller clears;
//  - TimeOut() (shell/link.h), the notice shown when the latch is first set.

// Command ids.
constexpr uint8_t VAR = 0x06, CTS = 0x09, DATA = 0x15, ACK = 0x56, SCR = 0x6D, EOT = 0x92,
                  REQ = 0xA2, RTS = 0xC9;
// The calculator's refusal (no such variable, memory full): one data byte gives the reason.
constexpr uint8_t EXIT = 0x36, ExitMemoryFull = 0x03;

// A printer port's registers lie at its base address: data (written), then status (read), then
// control (written).
constexpr int16_t StatusOffset = 1, ControlOffset = 2;

extern int16_t Out;        // data-register address
extern int16_t In;         // status-register address
extern uint16_t StartTime; // tick count when the current byte began
extern uint8_t GenPack[4]; // last packet header received
extern uint16_t GenData;   // its data length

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

// Packets.
void EPacket(int8_t PackType);
void DPacket(int8_t PackType, uint16_t DataSize);
void SendVarHeader(uint16_t size, uint8_t type, uint8_t nlength, const char *name, int8_t padded);
void SendInt(uint16_t num);
uint16_t ReceiveInt(); // low byte first, as SendInt sends it
void Head(int8_t b1, int8_t b2, int8_t b3, int8_t b4);
uint8_t PacketType();
void GetPVarHeader(uint16_t &size, uint8_t &type, uint8_t &nlength, char *name);
void GetVarHeader(uint16_t &size, uint8_t &type, uint8_t &nlength, char *name);
void WasteBytes(int16_t num);
