// What the running program asks of the system about itself: waiting a while, and the time.
#pragma once

#include <cstdint>

// Waits without working (a held file's next attempt, an unattended run's pause).
void SleepMilliseconds(unsigned milliseconds);

// Milliseconds since some moment (the system's start on Windows), wrapping at 2^32: for
// intervals, taken as the difference of two readings. Cheap enough to read per buffer.
uint32_t TickCountMilliseconds();
