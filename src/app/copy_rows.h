// Ctrl+C in the main window: the rows the hierarchy list shows, each with what
// its window is at that moment, as tab-separated text on the clipboard.
#pragma once

// ID_COPY_ROWS: an edit field with a selection copies that selection, as it
// would on its own; otherwise the list's rows are copied. Beeps when the
// copy fails or does not end within its bound.
void OnCopyRows();
