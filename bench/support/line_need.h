#pragma once
// What moving bytes over a byte cable costs by itself: the calculator's screen asked for again
// and again by a client that only writes the request, waits for the answer and takes it, with
// no printer port between. Its CPU per KiB is the line's own need, against which the program's
// CPU per KiB over the same cable is measured.
#include "cables/byte_transport.h"

#include <benchmark/benchmark.h>

namespace bench {

// The CPU the whole process has used, in seconds.
double CpuSeconds();

// The CPU per KiB of screen moved, in microseconds.
double LineNeedCpuMicrosPerKiB(cables::ByteTransport &link, int screens);

// Beside the program's CPU per KiB (the counter cpu_us_per_KiB): the line's own need, measured
// on link now, and how many times of it the program spent.
void CompareWithLineNeed(benchmark::State &state, cables::ByteTransport &link, int screens);

} // namespace bench
