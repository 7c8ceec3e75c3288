// Class names of the windows that the list refreshes meet, kept from one
// refresh to the next by window handle.
#pragma once

#include "core/text.h"

// The start of a refresh. After a pause in the refreshes (the timer stops
// while the main window is dragged or a send is waited for) nothing is trusted.
void BeginClassPass();

// The class name of `window` into a FIELD_LEN buffer of UTF-16 units (empty
// when the window is gone), read from the window only when the previous
// refresh did not meet it; the current refresh counts it as met.
void ReadClassName(HWND window, WCHAR* className);

// The end of a refresh: windows it did not meet are forgotten.
void EndClassPass();

// Every class name is read from its window again.
void ForgetClassNames();
