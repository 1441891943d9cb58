/*
 * Answers the modem-line calls of a serial device from memory. Setting lines passes the outputs to
 * the peer after advancing the clock, and getting them asks the peer for its status, so the peer
 * takes its steps as the caller polls.
 */
#include "tests/support/fake_modem.h"

#include <cerrno>
#include <cstdio>

namespace testsupport {

namespace {

std::string Hex(int value) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

} // namespace

// A failed open leaves openFds alone, so balanced opens and closes bring it back to 0.
int FakeModem::Open(const std::string &path) {
    Log("open " + path);
    if (Fail("open")) return -1;
    openFds++;
    return 3;
}

int FakeModem::Close(int) {
    Log("close");
    openFds--;
    return 0;
}

// The failure lookup comes last, so a call made to fail has already changed the lines or filled
// arg.
int FakeModem::Ioctl(int, unsigned long request, int *arg) {
    switch (request) {
    case TIOCEXCL:
        return Logged("EXCL");
    case TIOCNXCL:
        return Logged("NXCL");
    case TIOCMGET:
        *arg = lines_ | Inputs();
        return Logged("MGET");
    case TIOCMSET:
        // Input bits in the written value are discarded; a later read takes them from Inputs.
        lines_ = *arg & ~(TIOCM_DSR | TIOCM_CTS | TIOCM_CD);
        clock.Advance(changeMicros);
        if (peer_)
            peer_->WriteData(uint8_t((lines_ & TIOCM_DTR ? 1 : 0) | (lines_ & TIOCM_RTS ? 2 : 0)));
        return Logged("MSET " + Hex(*arg));
    }
    errno = EINVAL;
    return -1;
}

int FakeModem::Inputs() {
    if (!peer_) return inputs;
    uint8_t status = peer_->ReadStatus();
    return (status & pc::line::StatusA ? TIOCM_DSR : 0) |
           (status & pc::line::StatusB ? TIOCM_CTS : 0) | TIOCM_CD;
}

void FakeModem::Log(const std::string &call) {
    if (!quiet) calls.push_back(call);
}

bool FakeModem::Fail(const std::string &name) {
    auto failure = failures.find(name);
    if (failure == failures.end()) return false;
    errno = failure->second;
    return true;
}

// Arguments are cut off for the lookup: "MSET 0x2006" fails under the name "MSET".
int FakeModem::Logged(const std::string &call) {
    Log(call);
    return Fail(call.substr(0, call.find(' '))) ? -1 : 0;
}

} // namespace testsupport
