// The tracking tick: every interval, inspect the point, refresh the list and
// the status bar, repaint the overlay.
#pragma once

#include "core/app_state.h"

// Arms the timer for the next tick, which the refresh just made may put off.
void ArmTrackTimer();
void DisarmTrackTimer();
// The WM_TIMER handler: a tick once it is due, nothing before.
LRESULT OnTrackTimer();
// One tick now.
LRESULT OnTrackTick();
