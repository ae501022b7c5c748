// Waiting on Linux.
#include "platform/os/Process.h"

#include <cerrno>
#include <ctime>

void SleepMilliseconds(unsigned milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the unslept rest back into left, so a signal resumes only the remainder.
    // Any other failure ends the wait early.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

uint32_t TickCountMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // The millisecond count is cut to 32 bits, so it wraps about every 49.7 days (2^32 ms).
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}
