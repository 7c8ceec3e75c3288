// Pick and send: a click in the list arms a cross-hair pick; the next button
// release delivers the chosen message to the window under it.
#pragma once

#include "core/app_state.h"

// The steps of a pick. Each says whether it changed what the overlay shows
// (the ring comes, moves or goes), so that the main window repaints it.
bool ArmPick();                 // a click in the list
bool MovePick(LPARAM position); // a mouse move while the pick holds the capture
bool EndPick(LPARAM position);  // the button released: the message is delivered there
void FollowCursor();            // back to following the cursor (command 1030)
void FixPoint();                // the cursor's position, fixed (command 1031)

void DispatchUserMessage(HWND target);
