// Where a message to one of the tool's windows comes from, and the messages
// the tool takes only from the platform: a posted one is dropped before it is
// dispatched, one sent by another thread is ignored by the window procedures.
#pragma once

#include <windows.h>

// The main window, whose WM_CLOSE anyone may send or post, and every child of
// it and the tooltip, which get the same check as the tool's own procedures.
void SealWindows();

// A posted message that no part of the platform posts: one it only ever
// sends, WM_CLOSE to any window but the main window, and a quit while the
// main window still exists.
bool IsForgedPost(const MSG& msg);
// The same filter in the platform's own modal loops (menus, message boxes, the
// move and size loop), which dispatch what they take from the queue themselves.
void FilterModalLoops();

// Declared first in each window procedure of the tool, for the whole of its
// handling: whether the message is one the tool takes only from the platform
// and was sent by another thread.
class IncomingMessage {
public:
    IncomingMessage(HWND window, UINT message, LPARAM lParam);
    ~IncomingMessage();
    IncomingMessage(const IncomingMessage&)            = delete;
    IncomingMessage& operator=(const IncomingMessage&) = delete;

    bool Forged() const { return forged_; }

private:
    bool forged_;
    bool ownsHook_;
};
