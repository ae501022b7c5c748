// Waiting on Windows.
#include "platform/os/Process.h"

#include "platform/os/win32/WinApi.h"

// Sleep suspends only the calling thread for at least the given milliseconds.
void SleepMilliseconds(unsigned milliseconds) { ::Sleep(milliseconds); }

// GetTickCount wraps back to zero after about 49.7 days of uptime.
uint32_t TickCountMilliseconds() { return ::GetTickCount(); }
