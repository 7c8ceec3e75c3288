// Pick and send: a click in the list arms a cross-hair pick; the next button
// release delivers the chosen message to the window under it.
#pragma once

#include "app/app_state.h"

void InitPickSend(AppState* state);

LRESULT OnListClick();
LRESULT OnPickMouseMove(LPARAM position);
LRESULT OnPickButtonUp(LPARAM position);
void OnModeFollow();
void OnModeFixed();

void DispatchUserMessage(HWND target);

// Shown instead of a number when a synchronous send was abandoned because the
// target did not answer.
extern const char sendTimeoutText[];
// Shown, followed by the platform's error code in decimal, when a message was
// refused or could not be delivered.
extern const char sendErrorText[];
