// Any bytes crossing the link either way, as the wire trace takes them: it never crashes, and
// every line it writes reads back in the documented form. Each input byte's top bit says
// which way the next byte goes; a byte 0x7F in that place is a time-out instead.
#include "pc/clock.h"
#include "pc/wire_trace.h"
#include "tests/support/trace_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string TracePath() {
    return "/tmp/tarvik-trace-fuzz-" + std::to_string(getpid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    pc::VirtualClock clock;
    std::string error;
    {
        std::unique_ptr<pc::WireTrace> trace = pc::WireTrace::Open(TracePath(), clock, error);
        if (!trace) std::abort();
        for (size_t i = 0; i + 1 < size; i += 2) {
            clock.Advance(100);
            using Way = pc::WireTrace::Way;
            Way way = data[i] & 0x80 ? Way::FromCalc : Way::ToCalc;
            if ((data[i] & 0x7F) == 0x7F)
                trace->TimeOut(way, data[i + 1], data[i + 1] % 8, "any", data[i + 1] & 1, 4000);
            else
                trace->Byte(way, data[i + 1]);
        }
    }
    bool readable = testsupport::ReadTrace(TracePath()).unreadable.empty();
    std::remove(TracePath().c_str());
    if (!readable) std::abort();
    return 0;
}
