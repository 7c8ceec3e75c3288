// The one rule on where a message may come from: the list of messages only the
// platform, the input system or the tool itself gives, the filter of posted
// messages (the main loop's and, through a message-filter hook, the platform's
// modal loops'), and the check of sends from another thread (InSendMessageEx,
// a call-window hook, subclassed children).
#include "core/message_source.h"

#include "core/app_state.h"
#include "core/dpi.h"

#include <commctrl.h>

#include <cstdint>

enum Forgery : uint8_t {
    FORGED,             // posted, or sent by another thread
    FORGED_WITH_LPARAM, // the same, with a non-zero lParam
    FORGED_WHEN_POSTED, // posted; sent from another process, it carries the platform's copy
    FORGED_WHEN_SENT,   // sent by another thread; the input system queues them, never sends them
    FORGED_BUT_TO_MAIN, // the same as FORGED, to any window but the main window
};

struct PlatformMessage {
    uint16_t code;
    Forgery forgery;
};

// Read by the tool's window procedures, the default procedure or the controls
// as the platform's or the tool's own word. Posted, most of them are forged:
// the platform sends them (and refuses to post those of them it knows to
// carry an address, but not all). Sent by another thread, most are forged too.
// A control calls the code address some of them carry, or the methods of the
// object they name: only the tool's own thread gives it one.
// clang-format off
static const PlatformMessage platformMessages[] = {
    {WM_CREATE,             FORGED            }, // its record names the state to take; a control builds itself anew
    {WM_DESTROY,            FORGED            }, // the main window ends the tool; a control frees its state
    {WM_SHOWWINDOW,         FORGED            }, // the default procedure hides a popup on SW_PARENTCLOSING: the overlay
    {WM_SETREDRAW,          FORGED            }, // the default procedure clears WS_VISIBLE; the list stops drawing
    {WM_CLOSE,              FORGED_BUT_TO_MAIN}, // the overlay closes, a control is destroyed; other programs
                                                 // (the task list, scripts) ask the main window to close
    {WM_GETMINMAXINFO,      FORGED_WHEN_POSTED}, // its record is written; other programs may ask the minimum size
    {WM_NOTIFY,             FORGED            }, // its header is read; no platform copies it between processes
    {WM_NCCREATE,           FORGED            }, // as WM_CREATE
    {WM_NCDESTROY,          FORGED            }, // the default procedure and the controls free the window's data
    {WM_INITDIALOG,         FORGED            }, // the overlay sets itself up
    {WM_TIMER,              FORGED_WITH_LPARAM}, // dispatching calls the lParam as a timer procedure; the tool sets none
    {WM_MOUSEMOVE,          FORGED_WHEN_SENT  }, // a pick follows it
    {WM_LBUTTONDOWN,        FORGED_WHEN_SENT  }, // the list arms a pick
    {WM_LBUTTONUP,          FORGED_WHEN_SENT  }, // a pick ends and delivers the user's message
    {WM_ENTERSIZEMOVE,      FORGED            }, // they bracket the platform's own move and size loop
    {WM_EXITSIZEMOVE,       FORGED            },
    {WM_DPICHANGED,         FORGED            }, // its rectangle is read and everything is laid out anew
    {EM_SETWORDBREAKPROC,   FORGED            }, // an edit field calls it on a double click or Ctrl+arrow
    {BCM_SETIMAGELIST,      FORGED            }, // a button draws with the image list its record names
    {LVM_SETIMAGELIST,      FORGED            }, // the list draws with it
    {LVM_SORTITEMS,         FORGED            }, // the list calls the comparison at once
    {LVM_SORTITEMSEX,       FORGED            },
    {LVM_SORTGROUPS,        FORGED            },
    {LVM_INSERTGROUPSORTED, FORGED            }, // its record names a comparison the list calls
    {HDM_SETIMAGELIST,      FORGED            }, // the list's header draws with it
};
// clang-format on

static bool IsPlatformOnly(HWND window, UINT message, LPARAM lParam, bool posted)
{
    for (const PlatformMessage& entry : platformMessages) {
        if (entry.code != message) continue;
        switch (entry.forgery) {
        case FORGED: return true;
        case FORGED_WITH_LPARAM: return lParam != 0;
        case FORGED_WHEN_POSTED: return posted;
        case FORGED_WHEN_SENT: return !posted;
        case FORGED_BUT_TO_MAIN: return window != app.mainWindow;
        }
    }
    return false;
}

// The tool's own quit comes once the main window is gone.
bool IsForgedPost(const MSG& msg)
{
    if (msg.message == WM_QUIT) return IsWindow(app.mainWindow) != FALSE;
    return IsPlatformOnly(msg.hwnd, msg.message, msg.lParam, true);
}

static HHOOK modalLoopHook;

// A message the hook reports as handled is not dispatched.
static LRESULT CALLBACK FilterModalLoop(int code, WPARAM wParam, LPARAM lParam)
{
    if (code >= 0 && IsForgedPost(*(const MSG*)lParam)) return TRUE;
    return CallNextHookEx(modalLoopHook, code, wParam, lParam);
}

void FilterModalLoops()
{
    modalLoopHook = SetWindowsHookExA(WH_MSGFILTER, FilterModalLoop, nullptr, GetCurrentThreadId());
}

// The platform reports a send from another thread (InSendMessageEx) for the
// whole time the thread handles it, also for the messages the tool's own calls
// send meanwhile: closing the main window on another program's WM_CLOSE sends
// WM_DESTROY. While a window of the tool handles a message from another
// thread, a call-window hook notes of each send, just before the window
// procedure runs, whether this thread made it; a send from another thread that
// arrives meanwhile (while the tool waits for another program) is noted as such.
struct SentNote {
    HWND window;
    UINT message;
    bool fromThisThread;
};

static HHOOK sendHook;
static SentNote lastSend;

static LRESULT CALLBACK NoteSend(int code, WPARAM fromThisThread, LPARAM data)
{
    if (code == HC_ACTION) {
        const CWPSTRUCT* sent = (const CWPSTRUCT*)data;
        lastSend              = {sent->hwnd, sent->message, fromThisThread != 0};
    }
    return CallNextHookEx(sendHook, code, fromThisThread, data);
}

IncomingMessage::IncomingMessage(HWND window, UINT message, LPARAM lParam)
{
    const bool inSend   = (InSendMessageEx(nullptr) & ISMEX_SEND) != 0;
    const bool sentHere = sendHook && lastSend.window == window && lastSend.message == message &&
                          lastSend.fromThisThread;
    lastSend  = {};
    ownsHook_ = inSend && !sendHook;
    if (ownsHook_)
        sendHook = SetWindowsHookExA(WH_CALLWNDPROC, NoteSend, nullptr, GetCurrentThreadId());
    forged_ = inSend && !sentHere && IsPlatformOnly(window, message, lParam, false);
}

IncomingMessage::~IncomingMessage()
{
    if (!ownsHook_ || !sendHook) return;
    UnhookWindowsHookEx(sendHook);
    sendHook = nullptr;
}

// The children keep their own procedures behind this one. The list is kept
// here, in the tool's memory: a window property could be changed from outside.
struct SealedWindow {
    HWND window;
    WNDPROC original;
};

constexpr size_t SEALED_MAX = 32;
static SealedWindow sealed[SEALED_MAX];
static size_t sealedCount;

static WNDPROC OriginalProc(HWND window)
{
    for (size_t i = 0; i < sealedCount; ++i)
        if (sealed[i].window == window) return sealed[i].original;
    return DefWindowProcW;
}

// Wide, so that texts pass to the controls as they are.
static LRESULT CALLBACK SealedChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const IncomingMessage incoming(window, message, lParam);
    if (incoming.Forged()) return 0;
    return CallWindowProcW(OriginalProc(window), window, message, wParam, lParam);
}

static void Seal(HWND window)
{
    if (!window || sealedCount == SEALED_MAX) return;
    sealed[sealedCount].window   = window;
    sealed[sealedCount].original = (WNDPROC)GetWindowLongPtrW(window, GWLP_WNDPROC);
    ++sealedCount;
    SetWindowLongPtrW(window, GWLP_WNDPROC, (LONG_PTR)SealedChildProc);
}

// A combo box's drop-down list is a top-level window of this thread, which
// the enumeration of the main window's children does not meet; it holds the
// combo box's items.
static BOOL CALLBACK SealChild(HWND child, LPARAM)
{
    Seal(child);
    char className[16];
    COMBOBOXINFO combo = {};
    combo.cbSize       = sizeof combo;
    if (GetClassNameA(child, className, sizeof className) &&
        lstrcmpiA(className, "ComboBox") == 0 && GetComboBoxInfo(child, &combo))
        Seal(combo.hwndList);
    return TRUE;
}

void SealWindows()
{
    EnumChildWindows(app.mainWindow, SealChild, 0);
    Seal(app.tooltip);
}
