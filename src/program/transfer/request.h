#pragma once
// What the transfers of variables share: the progress dialog, the expecting of a packet and the
// taking in of a refusal; and the request conversation for one variable, which getting into
// files and getting into a group file share.
#include "state/state.h"

#include <cstddef>
#include <cstdint>

// The progress dialog under its title ("Getting..." or "Sending..."), with its empty bar.
void DrawProgress(const char *title);
// A packet whose id is not the one expected only shows the notice.
void Expect(uint8_t id);
// The PC's acknowledgement, after its pause (TransDelay while receiving), with the transmit
// lamp on; AcknowledgeData also puts the receive lamp out before and the transmit lamp after.
void Acknowledge(int16_t pauseMs);
void AcknowledgeData(int16_t pauseMs);
// Strict: true when the next packet is id; otherwise false, with the notice (unless the link
// had timed out already).
bool Came(uint8_t id);
// As Came(ACK), for the data packet just sent (id, with the n bytes of data): one the calculator
// asks for again goes again, and one it never took whole is the notice "damaged on the cable".
bool Delivered(int8_t id, const uint8_t *data, uint16_t n);
// Expects id where the calculator may refuse instead. True for a refusal: it is named in the
// notice, taken in and acknowledged after pauseMs.
bool Refused(uint8_t id, int16_t pauseMs);
// The progress dialog gives way to "Unable to create file", until a click or a key.
void UnableToWrite();

int CountSelected();                // of the calculator listing
void ShowGetting(const char *name); // the name in the progress bar

// Asks the calculator for var, up to the header of its data packet, whose length is then in
// GenData. False when the variable is not to be received: the link timed out, or the
// calculator refused it (that refusal is named, taken in and acknowledged, so the link stays in
// step).
bool RequestVar(const VarType &var);
// The same conversation, for a variable known by its name alone: asks for var's name, up to the
// calculator's VAR header, whose size and type then go into var. False as for RequestVar, and
// for a header that does not match its checksum. The calculator then waits for the PC to take
// the variable (AcceptOffer) or not (DeclineOffer).
bool AskByName(VarType &var);
bool AcceptOffer(); // up to the header of the data packet, as RequestVar
void DeclineOffer();
// After a variable, before the next: once a calculator that timed out has given up on the
// conversation, the next variable is one of its own. False when the calculator did not answer
// the last request at all: it is not there, and the link is left as the time-out left it.
bool ReadyForNext();
// Receives the data announced by GenData into Sup, adding each byte to sum. False when the data
// did not arrive whole: a time-out, or a checksum that does not match the bytes (which shows the
// notice). ReceiveData also acknowledges the packet, whole or not.
bool TakeData(uint16_t &sum);
bool ReceiveData(uint16_t &sum);
// The question before an existing file is replaced: "File Exists" and the base name to edit;
// Enter overwrites, and escText says what Esc does. True on Enter, with the (possibly edited)
// base and ext in name. A front end nobody sits at answers it without asking.
bool AskReplace(const char *base, const char *ext, const char *escText, char *name, size_t size);
