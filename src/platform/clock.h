// Elapsed time in milliseconds from the performance counter, finer than the
// system tick count, which may step by 16 ms.
#pragma once

#include <windows.h>

LARGE_INTEGER ClockNow();
DWORD MsSince(LARGE_INTEGER start);
