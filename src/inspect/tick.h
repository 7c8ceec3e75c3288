// The tracking tick: every interval, inspect the point, refresh the list and
// the status bar, repaint the overlay.
#pragma once

#include "app/app_state.h"

extern const int32_t intervalMs[3];
extern const char intervalLabels[3][10];

void StartTracking(AppState* state);
void ArmTrackTimer();
void DisarmTrackTimer();
// The WM_TIMER handler: a tick once it is due, nothing before.
LRESULT OnTrackTimer();
// One tick now.
LRESULT OnTrackTick();
// While held, a tick does nothing; holds nest.
void HoldTicks();
void ReleaseTicks();
