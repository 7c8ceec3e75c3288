// Test-side driver of the real Tolvane.exe: process start and exit, reading
// its list view across the process boundary (remote memory), real input
// (SendInput), screen capture (gdi32), Wine's notepad as another program,
// recording fixture windows and the locale a case runs in.
#include "driver.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace drv {

// Tests the condition before it looks at the clock, so even a timeout of 0 gives it one try, and a
// condition that comes true during the last pause still counts. Between tries it pumps for 10 ms,
// which keeps the test's own windows answering while another process or thread works. The unsigned
// subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000010 it gives 32
// ms.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Pump(10);
    }
}

// Dispatches what is queued for this thread until the time is up. The loop tests at its end, so
// Pump(0) still empties the queue once, which the waits in Run and Hang rely on.
void Pump(DWORD ms)
{
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // With no handles to wait for this is a sleep of at most 5 ms that ends early when a
        // message arrives; without it the loop would spin.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

// The result has no trailing separator, so callers add their own before a file name.
std::string ExeFolder()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of("\\/"));
}

// Sends WM_GETTEXT because GetWindowText does not fetch the text of a control in another process.
// The system carries the buffer across. A hung window costs at most 2 seconds and gives an empty
// string, the same as a window without text.
std::string WindowText(HWND window)
{
    char text[1024] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 2000,
                        &result);
    text[sizeof text - 1] = '\0';
    return text;
}

std::wstring WideWindowText(HWND window)
{
    wchar_t text[1024] = {};
    DWORD_PTR result   = 0;
    // The size passed with WM_GETTEXT counts characters, so 1024 here and not the 2048 bytes of
    // the buffer.
    SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), (LPARAM)text, SMTO_ABORTIFHUNG, 2000,
                        &result);
    text[std::size(text) - 1] = L'\0';
    return text;
}

std::wstring WideClassOf(HWND window)
{
    // A class name has at most 256 characters, so it fits with its terminator. For a window that
    // is gone the zeroed buffer gives an empty name.
    wchar_t name[260] = {};
    GetClassNameW(window, name, std::size(name));
    return name;
}

std::string ClassOf(HWND window)
{
    char name[260] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string HexText(DWORD value)
{
    char text[16];
    snprintf(text, sizeof text, "0x%08lx", value);
    return text;
}

std::string HandleText(HWND window) { return HexText((DWORD)(UINT_PTR)window); }

struct WindowQuery {
    DWORD pid;
    const WindowFilter* filter;
    std::vector<HWND> found;
};

static bool Passes(HWND window, const WindowFilter& filter)
{
    if (filter.className && ClassOf(window) != filter.className) return false;
    if (filter.shownOnly && !IsWindowVisible(window)) return false;
    const bool layered = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    if (filter.layering == WindowFilter::LAYERED) return layered;
    if (filter.layering == WindowFilter::NOT_LAYERED) return !layered;
    return true;
}

static BOOL CALLBACK CollectToolWindow(HWND window, LPARAM data)
{
    WindowQuery* query = (WindowQuery*)data;
    DWORD pid          = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == query->pid && Passes(window, *query->filter)) query->found.push_back(window);
    return TRUE;
}

std::vector<HWND> ToolWindows(DWORD pid, const WindowFilter& filter)
{
    WindowQuery query = {pid, &filter, {}};
    EnumWindows(CollectToolWindow, (LPARAM)&query);
    return query.found;
}

HWND ToolWindow(DWORD pid, const WindowFilter& filter)
{
    const std::vector<HWND> found = ToolWindows(pid, filter);
    return found.empty() ? nullptr : found.front();
}

std::string StatusTextAt(POINT at, const char* interval)
{
    char text[128];
    snprintf(text, sizeof text, "CursorPos X=%ld,Y=%ld  更新間隔=%s", at.x, at.y, interval);
    return text;
}

std::wstring WideStatusTextAt(POINT at, const wchar_t* interval)
{
    return L"CursorPos X=" + std::to_wstring(at.x) + L",Y=" + std::to_wstring(at.y) +
           L"  更新間隔=" + interval;
}

// --- the tool -----------------------------------------------------------

Tolvane::~Tolvane()
{
    // A tool that was not started has no handles to close. One still running is first asked to
    // close, so that it can do its own cleanup, and is ended by force after 5 seconds.
    if (!process_.hProcess) return;
    if (Running()) {
        PostMessageA(main_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0)
            TerminateProcess(process_.hProcess, 99);
        // TerminateProcess returns before the process is gone. Waiting again keeps the old
        // instance from overlapping with one the next test starts.
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
}

bool Tolvane::Start(DWORD timeoutMs)
{
    std::string exe = ExeFolder() + "\\Tolvane.exe";
    STARTUPINFOA startup = {};
    startup.cb           = sizeof startup;
    if (!CreateProcessA(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_))
        return false;
    WaitForInputIdle(process_.hProcess, timeoutMs);
    const WindowFilter mainWindow = {"Tolvane"};
    const bool found =
        WaitFor([&] { return (main_ = ToolWindow(process_.dwProcessId, mainWindow)) != nullptr; },
                timeoutMs);
    if (!found) return false;
    return WaitFor([&] { return !StatusText().empty(); }, timeoutMs);
}

// A process handle is signalled once the process has ended, so a wait of 0 ms that times out means
// it is alive. Without a process the answer is false.
bool Tolvane::Running() const
{
    return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

// Returns the exit code, or -1 if the tool is still running at the timeout. It waits through
// WaitFor, so this thread's windows go on answering while the tool shuts down.
int Tolvane::WaitExit(DWORD timeoutMs)
{
    if (!WaitFor([&] { return !Running(); }, timeoutMs)) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return (int)code;
}

int Tolvane::Close(DWORD timeoutMs)
{
    PostMessageA(main_, WM_CLOSE, 0, 0);
    return WaitExit(timeoutMs);
}

// Finds direct children only, and the first in Z order if there are several; null if there is
// none.
static HWND ChildOfClass(HWND parent, const char* className)
{
    return FindWindowExA(parent, nullptr, className, nullptr);
}

HWND Tolvane::List() const { return ChildOfClass(main_, "SysListView32"); }
HWND Tolvane::StatusBar() const { return ChildOfClass(main_, "msctls_statusbar32"); }

std::vector<HWND> Tolvane::Overlays() const
{
    return ToolWindows(process_.dwProcessId, {nullptr, false, WindowFilter::LAYERED});
}

// The pane on the primary monitor, whose window rectangle starts at its origin.
HWND Tolvane::Overlay() const
{
    const std::vector<HWND> panes = Overlays();
    for (HWND pane : panes) {
        RECT r;
        if (GetWindowRect(pane, &r) && r.left == 0 && r.top == 0) return pane;
    }
    return panes.empty() ? nullptr : panes[0];
}

std::string Tolvane::StatusText() const { return WindowText(StatusBar()); }
std::string Tolvane::Text(int controlId) const { return WindowText(Control(controlId)); }
std::wstring Tolvane::WideText(int controlId) const { return WideWindowText(Control(controlId)); }

// Pairs a character type with its item structure and message. List view messages lie above
// WM_USER, where the system converts no text, so the message itself decides whether the list
// writes ANSI or UTF-16 characters, whichever SendMessage variant carries it.
template <typename Char> struct ListText;
template <> struct ListText<char> {
    typedef LVITEMA Item;
    static const UINT message = LVM_GETITEMTEXTA;
};
template <> struct ListText<wchar_t> {
    typedef LVITEMW Item;
    static const UINT message = LVM_GETITEMTEXTW;
};

// The list lives in another process: its LVITEM and text buffer must too.
template <typename Char> static std::vector<BasicListRow<Char>> ReadRows(HWND list, HANDLE process)
{
    // One remote block serves all cells: the item lies at its start and the text right behind it.
    // The test and the tool must have the same bitness, since the item holds pointers and is
    // copied byte for byte.
    typedef typename ListText<Char>::Item Item;
    std::vector<BasicListRow<Char>> rows;
    DWORD_PTR count = 0;
    // A list that does not answer gives no rows, just as an empty list does.
    if (!SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count))
        return rows;
    constexpr int textMax   = 260;
    const SIZE_T bufferSize = sizeof(Item) + textMax * sizeof(Char);
    char* remote = (char*)VirtualAllocEx(process, nullptr, bufferSize, MEM_COMMIT | MEM_RESERVE,
                                         PAGE_READWRITE);
    if (!remote) return rows;
    for (int i = 0; i < (int)count; ++i) {
        BasicListRow<Char> row;
        std::basic_string<Char>* columns[] = {&row.className, &row.handle, &row.text, &row.index};
        for (int sub = 0; sub < 4; ++sub) {
            Item item       = {};
            item.mask       = LVIF_TEXT;
            item.iItem      = i;
            item.iSubItem   = sub;
            // An address in the tool's process. It is only passed along and must not be
            // dereferenced here.
            item.pszText    = (Char*)(remote + sizeof(Item));
            item.cchTextMax = textMax;
            WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
            DWORD_PTR length = 0;
            SendMessageTimeoutA(list, ListText<Char>::message, i, (LPARAM)remote, SMTO_ABORTIFHUNG,
                                2000, &length);
            // One character longer than the remote text and zeroed, so the copy ends in a
            // terminator even if all 260 characters were filled or the read failed.
            Char text[textMax + 1] = {};
            ReadProcessMemory(process, remote + sizeof(Item), text, textMax * sizeof(Char),
                              nullptr);
            *columns[sub] = text;
        }
        DWORD_PTR state = 0;
        SendMessageTimeoutA(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK, SMTO_ABORTIFHUNG, 2000,
                            &state);
        // The state image index sits in bits 12 to 15. In a list with check boxes 0x1000 gives 1
        // for unchecked and 0x2000 gives 2 for checked; 0 means there is no state image.
        row.check = (int)((state & LVIS_STATEIMAGEMASK) >> 12);
        rows.push_back(row);
    }
    // MEM_RELEASE frees the whole block and requires a size of 0.
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return rows;
}

std::vector<ListRow> Tolvane::Rows() const { return ReadRows<char>(List(), process_.hProcess); }

std::vector<WideListRow> Tolvane::WideRows() const
{
    return ReadRows<wchar_t>(List(), process_.hProcess);
}

// Returns false if the tool fails to answer either send in time, so the call can last twice the
// timeout and the pause between.
bool Tolvane::Sync(DWORD timeoutMs) const
{
    // A sent message is handled before the posted ones; the second send is
    // handled only after the tool went back to its queue and took them.
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result)) return false;
    Pump(30);
    return SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

// Posts the command instead of sending it, because one that opens a modal box would not return
// until the box is closed. Sync then gives the tool the chance to take it; its result is not
// passed on.
void Tolvane::Command(int id) const
{
    PostMessageA(main_, WM_COMMAND, id, 0);
    Sync();
}

bool Tolvane::WaitTick(DWORD timeoutMs) const
{
    // The tick rewrites the status text; clearing it shows the next write.
    HWND bar = StatusBar();
    DWORD_PTR result = 0;
    SendMessageTimeoutA(bar, WM_SETTEXT, 0, (LPARAM) "", SMTO_ABORTIFHUNG, 2000, &result);
    // An empty text can only be the one set above, so the first text read back was written after
    // this call began.
    return WaitFor([&] { return !WindowText(bar).empty(); }, timeoutMs);
}

void Tolvane::SelectMessage(const char* name) const
{
    DWORD_PTR result = 0;
    // The search starts at the top of the box (-1) and takes the first entry that begins with the
    // name, ignoring case. A name that is the start of an earlier entry therefore selects that
    // entry.
    SendMessageTimeoutA(Control(1136), CB_SELECTSTRING, (WPARAM)-1, (LPARAM)name, SMTO_ABORTIFHUNG,
                        2000, &result);
}

void Tolvane::SetField(int controlId, const char* text) const
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(Control(controlId), WM_SETTEXT, 0, (LPARAM)text, SMTO_ABORTIFHUNG, 2000,
                        &result);
}

// Sent through the wide call so that characters outside the ANSI code page reach the control
// unchanged.
void Tolvane::SetField(int controlId, const wchar_t* text) const
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(Control(controlId), WM_SETTEXT, 0, (LPARAM)text, SMTO_ABORTIFHUNG, 2000,
                        &result);
}

// --- notepad --------------------------------------------------------------

bool Notepad::Start(const RECT& place)
{
    STARTUPINFOA startup = {};
    startup.cb           = sizeof startup;
    char command[]       = "notepad.exe";
    // With no application name given, the system looks for the program along its usual search
    // path.
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    WaitForInputIdle(process.hProcess, 10000);
    const bool found = WaitFor(
        [&] {
            main      = FindWindowA("Notepad", nullptr);
            DWORD pid = 0;
            if (main) GetWindowThreadProcessId(main, &pid);
            // FindWindow returns the topmost window of the class, which may belong to another
            // instance; the wait goes on until it is the one started here.
            return main && pid == process.dwProcessId;
        },
        10000);
    if (!found) return false;
    edit = FindWindowExA(main, nullptr, "Edit", nullptr);
    // Brings the window to the top of the Z order without activating it, so the foreground window
    // stays what it was.
    SetWindowPos(main, HWND_TOP, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOACTIVATE);
    return edit != nullptr;
}

Notepad::~Notepad()
{
    if (!process.hProcess) return;
    if (main) PostMessageA(main, WM_CLOSE, 0, 0);
    // Notepad can stay open after WM_CLOSE, for instance to ask about unsaved text, so it is ended
    // by force after 5 seconds.
    if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

// --- input --------------------------------------------------------------

RECT VirtualScreen()
{
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
            y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

static void SendMouse(DWORD flags, int x = 0, int y = 0)
{
    INPUT input      = {};
    input.type       = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    // Over the virtual screen, so that a point of any monitor can be given;
    // rounded up, so that the pixel it maps back to, rounded either way, is
    // the one given on a screen of any width.
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        const RECT v = VirtualScreen();
        const int cx = v.right - v.left, cy = v.bottom - v.top;
        input.mi.dwFlags |= MOUSEEVENTF_VIRTUALDESK;
        input.mi.dx = ((x - v.left) * 65536 + cx - 1) / cx;
        input.mi.dy = ((y - v.top) * 65536 + cy - 1) / cy;
    }
    SendInput(1, &input, sizeof input);
}

void MoveCursor(int x, int y)
{
    // SetCursorPos puts the cursor on the exact pixel. The injected move to the same point then
    // passes through the input queue as real mouse input does.
    SetCursorPos(x, y);
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y);
    Pump(30);
}

// Press and release are separate calls so that a test can move the cursor between them and so
// drag. Each press needs its LeftUp, or the button stays down for whatever runs next.
void LeftDown()
{
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump(30);
}

void LeftUp()
{
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump(30);
}

void LeftClick(int x, int y)
{
    MoveCursor(x, y);
    LeftDown();
    LeftUp();
}

// Moves first, because the button events carry no position and act where the cursor is.
void RightClick(int x, int y)
{
    MoveCursor(x, y);
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    Pump(30);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    Pump(30);
}

void PressKey(WORD vk)
{
    INPUT input[2]      = {};
    input[0].type       = INPUT_KEYBOARD;
    input[0].ki.wVk     = vk;
    input[1]            = input[0];
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // Both events go in with one call, so no other input can come between press and release.
    SendInput(2, input, sizeof input[0]);
    Pump(30);
}

// Builds four events by copying: modifier down, key down, key up, modifier up. For Ctrl+C that is
// Ctrl down, C down, C up, Ctrl up. The modifier has to enclose the key, or the key would arrive
// as a plain one.
void PressChord(WORD modifier, WORD vk)
{
    INPUT input[4]      = {};
    input[0].type       = INPUT_KEYBOARD;
    input[0].ki.wVk     = modifier;
    input[1]            = input[0];
    input[1].ki.wVk     = vk;
    input[2]            = input[1];
    input[2].ki.dwFlags = KEYEVENTF_KEYUP;
    input[3]            = input[0];
    input[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, input, sizeof input[0]);
    Pump(30);
}

// Wine starts a program of the X desktop as it starts its own; xdotool acts
// on the display the tests run on and ends at once.
static void RunXdotool(const std::string& arguments)
{
    std::string command         = "/usr/bin/xdotool " + arguments;
    STARTUPINFOA startup        = {};
    startup.cb                  = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return;
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

static const char* XKeyName(WORD vk) { return vk == VK_SHIFT ? "shift" : "ctrl"; }

HeldKey::HeldKey(WORD vk) : vk_(vk)
{
    RunXdotool(std::string("keydown ") + XKeyName(vk_));
    WaitFor([&] { return Down(); }, 2000);
}

HeldKey::~HeldKey() { Release(); }

bool HeldKey::Down() const { return GetAsyncKeyState(vk_) < 0; }

void HeldKey::Release()
{
    if (!held_) return;
    held_ = false;
    RunXdotool(std::string("keyup ") + XKeyName(vk_));
    WaitFor([&] { return !Down(); }, 2000);
}

// The overlay is a dialog too, but a layered one.
HWND MessageBoxOf(const Tolvane& tool)
{
    return ToolWindow(tool.ProcessId(), {"#32770", true, WindowFilter::NOT_LAYERED});
}

// Uses a real click because the system may refuse SetForegroundWindow to a process that is not in
// the foreground. The centre of the status bar must not be covered by another window, or the click
// lands there.
bool ActivateByStatusBar(const Tolvane& tool)
{
    const POINT bar = CentreOf(tool.StatusBar());
    LeftClick(bar.x, bar.y);
    return WaitFor([&] { return GetForegroundWindow() == tool.Main(); }, 3000);
}

// The point is in screen coordinates, as the click functions expect.
POINT CentreOf(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// --- clipboard ------------------------------------------------------------

// The tool may hold the clipboard for the moment of its copy.
static bool OpenClipboardSoon()
{
    // After true the clipboard is open for this thread, and the caller must close it again.
    return WaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 2000);
}

// Returns a copy of the text, and an empty string if the clipboard stays busy, the format is
// absent or the text is empty. The data handle belongs to the clipboard, so it is unlocked but not
// freed.
template <typename Char> static std::basic_string<Char> ClipboardData(UINT format)
{
    std::basic_string<Char> text;
    if (!OpenClipboardSoon()) return text;
    HANDLE data       = GetClipboardData(format);
    const Char* chars = data ? (const Char*)GlobalLock(data) : nullptr;
    if (chars) {
        // The block may be larger than its text, and its terminator is not taken for granted.
        // "hello" in a block of 8 bytes stops at the zero with length 5; with no zero the copy
        // would end at 8.
        const size_t limit = GlobalSize(data) / sizeof(Char);
        size_t length      = 0;
        while (length < limit && chars[length]) ++length;
        text.assign(chars, length);
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

std::string ClipboardText() { return ClipboardData<char>(CF_TEXT); }
std::wstring ClipboardUnicodeText() { return ClipboardData<wchar_t>(CF_UNICODETEXT); }

bool SetClipboardText(const char* text)
{
    if (!OpenClipboardSoon()) return false;
    EmptyClipboard();
    // CF_TEXT includes the terminator, hence the extra byte.
    const size_t size = strlen(text) + 1;
    HGLOBAL block     = GlobalAlloc(GMEM_MOVEABLE, size);
    bool put          = false;
    if (void* bytes = block ? GlobalLock(block) : nullptr) {
        memcpy(bytes, text, size);
        GlobalUnlock(block);
        // On success the system owns the block, and it must not be freed here. It has to be
        // unlocked before it is handed over.
        put = SetClipboardData(CF_TEXT, block) != nullptr;
    }
    // Reached with a block when it could not be locked or the clipboard refused it; then it is
    // still ours to free.
    if (!put && block) GlobalFree(block);
    CloseClipboard();
    return put;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Focus and capture are kept per thread, and GetFocus and GetCapture would tell only of the
// calling one. This asks for those of the thread that owns the main window; if the query fails the
// handles stay null.
static GUITHREADINFO GuiThreadOf(const Tolvane& tool)
{
    GUITHREADINFO info = {};
    info.cbSize        = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(tool.Main(), nullptr), &info);
    return info;
}

HWND FocusOf(const Tolvane& tool) { return GuiThreadOf(tool).hwndFocus; }
HWND CaptureOf(const Tolvane& tool) { return GuiThreadOf(tool).hwndCapture; }

HCURSOR CurrentCursor()
{
    // GetCursorInfo reports the cursor shown on the screen, whichever process set it, while
    // GetCursor is bound to the calling thread.
    CURSORINFO info = {};
    info.cbSize     = sizeof info;
    GetCursorInfo(&info);
    return info.hCursor;
}

// --- remote memory and plain queries --------------------------------------

RemoteBuffer::RemoteBuffer(HANDLE process, SIZE_T size) : process_(process)
{
    base_ =
        (char*)VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

RemoteBuffer::~RemoteBuffer()
{
    if (base_) VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
}

// The offset counts from the start of the block, and offset plus size must stay within the size it
// was created with; neither this nor Read checks it.
void RemoteBuffer::Write(SIZE_T offset, const void* data, SIZE_T size) const
{
    WriteProcessMemory(process_, base_ + offset, data, size, nullptr);
}

void RemoteBuffer::Read(SIZE_T offset, void* data, SIZE_T size) const
{
    ReadProcessMemory(process_, base_ + offset, data, size, nullptr);
}

std::string RemoteBuffer::Text(SIZE_T offset, SIZE_T size) const
{
    // The extra zero byte ends the string even if the bytes read hold no terminator. The result
    // stops at the first zero, so anything behind it is dropped.
    std::vector<char> text(size + 1, '\0');
    Read(offset, text.data(), size);
    return text.data();
}

// Gives up after 2 seconds and then returns 0, which can't be told from a real answer of 0.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &result);
    return (LRESULT)result;
}

// Finds the address of an exported function that can be used in the tool's process too. The module
// has to be loaded here already. The address is accepted only if the tool has the same 32 bytes
// there, as when both map the module at the same place; otherwise the result is 0.
LPARAM SharedProcedure(const Tolvane& tool, const char* module, const char* name)
{
    const BYTE* local = (const BYTE*)(void*)GetProcAddress(GetModuleHandleA(module), name);
    if (!local) return 0;
    BYTE there[32];
    SIZE_T read = 0;
    if (!ReadProcessMemory(tool.Process(), local, there, sizeof there, &read) ||
        read != sizeof there || memcmp(local, there, sizeof there) != 0)
        return 0;
    return (LPARAM)local;
}

AddressSpace AddressSpaceOf(HANDLE process)
{
    AddressSpace space = {};
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr;
         VirtualQueryEx(process, at, &region, sizeof region) == sizeof region;
         at = (const char*)region.BaseAddress + region.RegionSize) {
        if (region.Type != MEM_PRIVATE) continue;
        if (region.State == MEM_COMMIT) space.committed += region.RegionSize;
        if (region.State != MEM_FREE) space.reserved += region.RegionSize;
    }
    return space;
}

// Counts the visible icon windows in Wine's standalone tray window. Without that window, or while
// it is hidden, the count is 0.
int TrayIconCount()
{
    HWND tray = FindWindowA("__winex11_standalone_tray", nullptr);
    if (!tray || !IsWindowVisible(tray)) return 0;
    int count = 0;
    // Each search continues behind the icon found last, so no icon is counted twice while their
    // order stays the same.
    for (HWND icon = FindWindowExA(tray, nullptr, "__winex11_tray_icon", nullptr); icon;
         icon = FindWindowExA(tray, icon, "__winex11_tray_icon", nullptr))
        count += IsWindowVisible(icon) ? 1 : 0;
    return count;
}

// Only Wine's ntdll exports this function; on Windows the lookup gives null.
bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"); }

void ExpectRunsInItsLocale()
{
    struct Locale {
        const char* name;
        UINT codePage;
    };
    static const Locale locales[] = {
        {"ja_JP.UTF-8", 932},
        {"en_US.UTF-8", 1252},
        {"ko_KR.UTF-8", 949},
    };
    char name[64] = "ja_JP.UTF-8";
    GetEnvironmentVariableA("TOLVANE_LANG", name, sizeof name);
    for (const Locale& locale : locales)
        if (strcmp(locale.name, name) == 0) {
            EXPECT_EQ(locale.codePage, GetACP()) << "ANSI code page under " << name;
            return;
        }
    ADD_FAILURE() << "no code page known for TOLVANE_LANG=" << name;
}

SIZE WindowSize(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

SIZE ClientSize(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    // A client rectangle starts at (0,0), so its right and bottom already are the width and
    // height.
    return {r.right - r.left, r.bottom - r.top};
}

RECT PlaceIn(HWND parent, HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    // Treats the rectangle as two points and maps both from the screen to the parent's client
    // area. With the client area starting at (110,140), a child at (130,160)-(210,220) comes out
    // as (20,20)-(100,80).
    MapWindowPoints(nullptr, parent, (POINT*)&r, 2);
    return r;
}

std::string RectText(const RECT& r)
{
    char text[80];
    // Four numbers of up to 11 characters and 7 signs make at most 51 characters, so the text is
    // not cut.
    snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

// --- screen ---------------------------------------------------------------

Canvas::Canvas(int w, int h) : width(w), height(h)
{
    HDC screen                   = GetDC(nullptr);
    memory_                      = CreateCompatibleDC(screen);
    BITMAPINFO info              = {};
    info.bmiHeader.biSize        = sizeof info.bmiHeader;
    info.bmiHeader.biWidth       = width;
    // A negative height makes the bitmap top-down, so row 0 is the top one and a pixel lies at y *
    // width + x. At 32 bits a pixel the rows have no padding either.
    info.bmiHeader.biHeight      = -height;
    info.bmiHeader.biPlanes      = 1;
    info.bmiHeader.biBitCount    = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    // The object selected before is kept because a bitmap can't be deleted while it is selected;
    // the destructor puts the old one back first.
    old_    = SelectObject(memory_, bitmap_);
    ReleaseDC(nullptr, screen);
}

Canvas::~Canvas()
{
    SelectObject(memory_, old_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
}

COLORREF Canvas::At(int x, int y) const
{
    // The point must lie inside the canvas, as there is no check.
    const DWORD p = Bits()[(size_t)y * width + x];
    // A pixel is stored as 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so the bytes are taken apart
    // and put together again: 0x00FF8000 becomes RGB(255,128,0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

ScreenShot::ScreenShot()
{
    const RECT v = VirtualScreen();
    left         = v.left;
    top          = v.top;
    width        = v.right - v.left;
    height       = v.bottom - v.top;
    pixels_.assign((size_t)width * height, 0);
    Canvas canvas(width, height);
    HDC screen = GetDC(nullptr);
    BitBlt(canvas.Dc(), 0, 0, width, height, screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    memcpy(pixels_.data(), canvas.Bits(), pixels_.size() * sizeof(DWORD));
}

COLORREF ScreenShot::At(int x, int y) const
{
    x -= left;
    y -= top;
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    DWORD p = pixels_[(size_t)y * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool ScreenShot::IsRed(int x, int y) const { return At(x, y) == RGB(255, 0, 0); }

bool RedWithin(const ScreenShot& shot, POINT c, int radius)
{
    for (int y = c.y - radius; y <= c.y + radius; ++y)
        for (int x = c.x - radius; x <= c.x + radius; ++x)
            if (shot.IsRed(x, y)) return true;
    return false;
}

bool RingAt(POINT c)
{
    ScreenShot shot;
    static const POINT rays[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const POINT& ray : rays) {
        bool red = false;
        for (int r = 3; r <= 5 && !red; ++r) red = shot.IsRed(c.x + ray.x * r, c.y + ray.y * r);
        if (!red) return false;
    }
    return !RedWithin(shot, c, 1);
}

bool ArmPick(const Tolvane& tool, HCURSOR* listCursor)
{
    const POINT list = CentreOf(tool.List());
    MoveCursor(list.x, list.y);
    if (listCursor) *listCursor = CurrentCursor();
    LeftDown();
    LeftUp();
    return WaitFor([&] { return CaptureOf(tool) == tool.Main(); }, 3000);
}

std::vector<std::string> HandleTexts(const std::vector<HWND>& windows)
{
    std::vector<std::string> texts;
    for (HWND window : windows) texts.push_back(HandleText(window));
    return texts;
}

std::vector<std::string> HandlesAfterHover(const Tolvane& tool, POINT at,
                                           const std::vector<HWND>& expected)
{
    MoveCursor(at.x, at.y);
    const std::vector<std::string> want = HandleTexts(expected);
    std::vector<std::string> seen;
    WaitFor(
        [&] {
            seen.clear();
            for (const ListRow& row : tool.Rows()) seen.push_back(row.handle);
            return seen == want;
        },
        5000);
    return seen;
}

// Tells whether a pixel belongs to the outline drawn inside the rectangle, whose right and bottom
// edges are exclusive. For left 100, right 300 and width 3 the upright strips are columns 100 to
// 102 and 297 to 299.
static bool OnFrame(const RECT& r, int width, int x, int y)
{
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
    return x - r.left < width || r.right - 1 - x < width || y - r.top < width ||
           r.bottom - 1 - y < width;
}

std::string FrameMismatch(const RECT* frame, int width)
{
    ScreenShot shot;
    std::string wrong;
    int count = 0;
    for (int y = shot.top; y < shot.top + shot.height; ++y)
        for (int x = shot.left; x < shot.left + shot.width; ++x) {
            const bool expected = frame && OnFrame(*frame, width, x, y);
            if (shot.IsRed(x, y) == expected) continue;
            if (++count <= 4) {
                char text[64];
                snprintf(text, sizeof text, "(%d,%d) %s; ", x, y, expected ? "not red" : "red");
                wrong += text;
            }
        }
    if (count > 4) wrong += std::to_string(count) + " pixels in all";
    return wrong;
}

// --- fixtures -------------------------------------------------------------

static FixtureThread* fixtureOwner;

// Returns a copy, since the fixture thread may add messages while the test reads. The lock is the
// one of the FixtureThread, shared by all its recording windows.
std::vector<Received> RecordingWindow::Log() const
{
    EnterCriticalSection(lock_);
    std::vector<Received> copy = log_;
    LeaveCriticalSection(lock_);
    return copy;
}

void RecordingWindow::Clear()
{
    EnterCriticalSection(lock_);
    log_.clear();
    LeaveCriticalSection(lock_);
}

// Tells whether the message arrived since the last Clear. It searches a copy, so the lock is not
// held during the search.
bool RecordingWindow::Got(UINT code) const
{
    for (const Received& r : Log())
        if (r.code == code) return true;
    return false;
}

// Sets a fixed result for a message, which then no longer reaches the default procedure. It is
// still recorded.
void RecordingWindow::Answer(UINT code, LRESULT result)
{
    EnterCriticalSection(lock_);
    answers_.push_back({code, result});
    LeaveCriticalSection(lock_);
}

// Goes through the whole list, so the answer set last wins: after Answer(code, 1) and Answer(code,
// 2) the result is 2. The separate flag is needed because 0 is a valid answer.
LRESULT RecordingWindow::answerFor(UINT code, bool* found) const
{
    EnterCriticalSection(lock_);
    *found         = false;
    LRESULT result = 0;
    for (auto& a : answers_)
        if (a.first == code) *found = true, result = a.second;
    LeaveCriticalSection(lock_);
    return result;
}

void RecordingWindow::Record(const Received& received)
{
    EnterCriticalSection(lock_);
    log_.push_back(received);
    LeaveCriticalSection(lock_);
}

// What the platform hands the window is read before the message returns, as
// the default procedure would read it.
static Received ReceivedNow(bool unicode, UINT message, WPARAM wParam, LPARAM lParam)
{
    Received received;
    received.code   = message;
    received.wParam = wParam;
    received.lParam = lParam;
    // For these messages lParam points to a string, or may be null. Such a pointer is valid only
    // while the message is handled, so the recorded lParam may be compared but not followed later;
    // the text is kept as a copy.
    const bool text =
        message == WM_SETTEXT || message == WM_SETTINGCHANGE || message == WM_DEVMODECHANGE;
    if (text && lParam && unicode) received.text = (const wchar_t*)lParam;
    if (text && lParam && !unicode) {
        // ANSI text is widened so that both kinds of window record in the same form. The count
        // leaves the last element of the zeroed buffer free for a terminator.
        wchar_t wide[4096] = {};
        MultiByteToWideChar(CP_ACP, 0, (const char*)lParam, -1, wide, (int)std::size(wide) - 1);
        received.text = wide;
    }
    const COPYDATASTRUCT* copy = message == WM_COPYDATA ? (const COPYDATASTRUCT*)lParam : nullptr;
    if (copy) {
        received.copyTag = copy->dwData;
        // Copied by length, so zero bytes inside the data are kept.
        if (copy->lpData) received.copyBytes.assign((const char*)copy->lpData, copy->cbData);
    }
    return received;
}

static LRESULT Recording(bool unicode, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_NCCREATE has stored it. Messages that come earlier, such as WM_GETMINMAXINFO,
    // go unrecorded to the default procedure.
    RecordingWindow* rec = (RecordingWindow*)GetWindowLongPtrA(window, GWLP_USERDATA);
    if (message == WM_NCCREATE) {
        // lpCreateParams lies at the same place in CREATESTRUCTW.
        rec = (RecordingWindow*)((CREATESTRUCTA*)lParam)->lpCreateParams;
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)rec);
    }
    if (rec) {
        // Recorded before it is answered, so by the time a sender gets its result the log already
        // holds the message.
        rec->Record(ReceivedNow(unicode, message, wParam, lParam));
        bool found     = false;
        LRESULT answer = rec->answerFor(message, &found);
        if (found) return answer;
        if (message == WM_CLOSE) return 0; // a fixture is destroyed by its test, not by a message
    }
    // The default procedure must match the way the class was registered, or it would misread text
    // such as the window title.
    return unicode ? DefWindowProcW(window, message, wParam, lParam)
                   : DefWindowProcA(window, message, wParam, lParam);
}

static LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Recording(false, window, message, wParam, lParam);
}

// Belongs to the class registered with RegisterClassW, whose windows are handed their text as
// UTF-16.
static LRESULT CALLBACK UnicodeRecordingProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam)
{
    return Recording(true, window, message, wParam, lParam);
}

// Posted to the fixture thread itself and not to a window, with a RunRequest as lParam.
const UINT RUN_MESSAGE = WM_APP + 77;

// Holds only pointers and a handle: the function and the request must stay alive until the fixture
// thread has finished with them.
struct RunRequest {
    const std::function<void()>* fn;
    HANDLE done;
};

// Runs the functions posted to it between ordinary window messages, one at a time and in the order
// posted. The windows are created here, because a window's messages go to the thread that created
// it.
DWORD WINAPI FixtureThread::Main(void* param)
{
    FixtureThread* self = (FixtureThread*)param;
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // create the queue
    // Set only once the queue exists, since posting to a thread without one fails.
    SetEvent(self->ready_);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // The null window tells a request from a window message that happens to have the same
        // number, whose lParam would not be a RunRequest.
        if (msg.hwnd == nullptr && msg.message == RUN_MESSAGE) {
            RunRequest* request = (RunRequest*)msg.lParam;
            (*request->fn)();
            SetEvent(request->done);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

void RegisterFixtureClass(const char* name, WNDPROC procedure, HINSTANCE instance)
{
    WNDCLASSA wc     = {};
    wc.lpfnWndProc   = procedure;
    wc.hInstance     = instance;
    wc.hCursor       = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

void RegisterFixtureClass(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSW wc = {};
    if (GetClassInfoW(GetModuleHandleW(nullptr), name, &wc)) return;
    wc.lpfnWndProc   = procedure;
    wc.hInstance     = GetModuleHandleW(nullptr);
    wc.hCursor       = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

HWND CreateInProcessTarget(const char* className, WNDPROC procedure)
{
    RegisterFixtureClass(className, procedure);
    return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

FixtureThread::FixtureThread()
{
    InitializeCriticalSection(&lock_);
    fixtureOwner = this;
    RegisterFixtureClass("TolvaneFixture", RecordingProc);
    RegisterFixtureClass(L"TolvaneFixtureW", UnicodeRecordingProc);
    ready_  = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    resume_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    thread_ = CreateThread(nullptr, 0, Main, this, 0, &threadId_);
    WaitForSingleObject(ready_, 5000);
}

FixtureThread::~FixtureThread()
{
    // A hung thread would not take the request below, so it is released first.
    Resume();
    Run([this] {
        for (RecordingWindow* w : windows_)
            if (IsWindow(w->hwnd)) DestroyWindow(w->hwnd);
    });
    // Ends the message loop. Windows made with Create are not in the list; the system destroys
    // those left over when their thread ends.
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    CloseHandle(ready_);
    CloseHandle(resume_);
    // The window procedures use these records up to the last message of each window, so they are
    // deleted after the thread has ended, and the lock after them.
    for (RecordingWindow* w : windows_) delete w;
    DeleteCriticalSection(&lock_);
    fixtureOwner = nullptr;
}

// Runs a function on the fixture thread and returns when it is done, so the function may use the
// caller's locals by reference. It must not be called from the fixture thread itself, which would
// wait for its own loop.
void FixtureThread::Run(const std::function<void()>& fn)
{
    RunRequest request = {&fn, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    PostThreadMessageA(threadId_, RUN_MESSAGE, 0, (LPARAM)&request);
    // Keep this thread's own windows answering while the fixture thread works.
    while (MsgWaitForMultipleObjects(1, &request.done, FALSE, 10000, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1)
        Pump(0);
    CloseHandle(request.done);
}

RecordingWindow* FixtureThread::CreateRecording(const char* text, DWORD style, int x, int y, int w,
                                                int h, HWND parent, DWORD exStyle)
{
    RecordingWindow* rec = new RecordingWindow;
    // Set before the window is created, as messages arrive and are recorded while CreateWindowEx
    // is still running. The log therefore begins with those of the creation; Clear drops them.
    rec->lock_           = &lock_;
    Run([&] {
        rec->hwnd = CreateWindowExA(exStyle, "TolvaneFixture", text, style, x, y, w, h, parent,
                                    nullptr, GetModuleHandleA(nullptr), rec);
    });
    // The FixtureThread owns the record and deletes it in its destructor, so a caller must not.
    windows_.push_back(rec);
    return rec;
}

// Like CreateRecording but of the wide class, and always a top-level window without a parent.
RecordingWindow* FixtureThread::CreateUnicodeRecording(const wchar_t* text, DWORD style, int x,
                                                       int y, int w, int h)
{
    RecordingWindow* rec = new RecordingWindow;
    rec->lock_           = &lock_;
    Run([&] {
        rec->hwnd = CreateWindowExW(0, L"TolvaneFixtureW", text, style, x, y, w, h, nullptr,
                                    nullptr, GetModuleHandleA(nullptr), rec);
    });
    windows_.push_back(rec);
    return rec;
}

// Creates a plain window on the fixture thread; nothing is recorded for it. The id travels in the
// menu argument, which is a control id only for child windows, so a top-level window needs an id
// of 0.
HWND FixtureThread::Create(const char* className, const char* text, DWORD style, int x, int y, int w,
                           int h, HWND parent, DWORD exStyle, int id)
{
    HWND window = nullptr;
    Run([&] {
        window = CreateWindowExA(exStyle, className, text, style, x, y, w, h, parent,
                                 (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    });
    return window;
}

void FixtureThread::Destroy(HWND window)
{
    // DestroyWindow works only on the thread that created the window. A recording window may be
    // destroyed this way too: its record stays, and the destructor skips it because IsWindow then
    // fails.
    Run([&] { DestroyWindow(window); });
}

void FixtureThread::Hang()
{
    // Must come before the request is posted: with the event still set, the fixture thread would
    // pass its wait at once.
    ResetEvent(resume_);
    HANDLE resume = resume_;
    // Returns once the fixture thread has stopped pumping: a message sent to
    // its windows before that (the one a test is about to have them ignore)
    // would still be answered, since a thread takes sent messages first.
    HANDLE hung                 = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Captures the handles by value because it goes on running after Hang has returned. The wait
    // is limited to 60 seconds, so the thread comes back even without Resume.
    std::function<void()> block = [resume, hung] {
        SetEvent(hung);
        WaitForSingleObject(resume, 60000);
    };
    // Not Run(): that would wait for the fixture thread, which now blocks.
    static std::function<void()> blocker;
    // The fixture thread uses the function and the request after this method has returned, so both
    // are static and not locals. They are shared, so a second Hang must not begin before the first
    // has been resumed.
    blocker               = block;
    static RunRequest req = {};
    req                   = {&blocker, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    PostThreadMessageA(threadId_, RUN_MESSAGE, 0, (LPARAM)&req);
    // Waits up to 10 seconds at a stretch for the thread to stop, and keeps this thread's windows
    // answering meanwhile.
    while (MsgWaitForMultipleObjects(1, &hung, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        Pump(0);
    // Left open if the fixture thread never got there: it may still set it.
    if (WaitForSingleObject(hung, 0) == WAIT_OBJECT_0) CloseHandle(hung);
}

// Does nothing noticeable when the thread isn't hung, so the destructor can call it in either
// case.
void FixtureThread::Resume() { SetEvent(resume_); }

} // namespace drv
