// What the running program asks of the system about itself: waiting a while.
#pragma once

// Waits without working (a held file's next attempt, an unattended run's pause).
void SleepMilliseconds(unsigned milliseconds);
