// Driving the real Tolvane.exe from a separate test process: starting and
// closing it, reading its controls across the process boundary, real mouse
// input, screen pixels, and fixture windows that record what they receive.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace drv {

// Pumps this thread's messages while polling `done`, up to timeoutMs.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// Pumps this thread's messages for the given time.
void Pump(DWORD ms);

std::string ExeFolder();

// A row of the tool's list, read in the system's ANSI code page (ListRow) or
// in UTF-16 as the list holds it (WideListRow).
template <typename Char> struct BasicListRow {
    std::basic_string<Char> className, handle, text, index;
    int check; // 2 checked, 1 unchecked, 0 none
};
using ListRow     = BasicListRow<char>;
using WideListRow = BasicListRow<wchar_t>;

// The running tool, started from the Tolvane.exe beside the test program.
class Tolvane {
public:
    Tolvane() = default;
    ~Tolvane();
    Tolvane(const Tolvane&) = delete;
    Tolvane& operator=(const Tolvane&) = delete;

    // Starts the tool and waits for its main window and first tick.
    bool Start(DWORD timeoutMs = 15000);
    // WM_CLOSE, then waits for the process; returns its exit code or -1.
    int Close(DWORD timeoutMs = 10000);
    // Waits for the process to end by itself; returns its exit code or -1.
    int WaitExit(DWORD timeoutMs = 10000);
    bool Running() const;

    HWND Main() const { return main_; }
    HWND Control(int id) const { return GetDlgItem(main_, id); }
    HWND List() const;
    HWND StatusBar() const;
    HWND Overlay() const; // the tool's layered top-level window on the primary monitor, if any
    std::vector<HWND> Overlays() const; // all of them, one per monitor
    DWORD ProcessId() const { return process_.dwProcessId; }
    HANDLE Process() const { return process_.hProcess; }

    std::vector<ListRow> Rows() const;
    std::vector<WideListRow> WideRows() const;
    std::string StatusText() const;
    std::string Text(int controlId) const;
    std::wstring WideText(int controlId) const;

    // Posts WM_COMMAND with the id, then waits until the tool has handled it.
    void Command(int id) const;
    // Waits until the tool's thread has handled everything posted so far.
    bool Sync(DWORD timeoutMs = 5000) const;
    // Waits until the status text changes from what it is now (a new tick).
    bool WaitTick(DWORD timeoutMs = 5000) const;

    void SelectMessage(const char* name) const; // in the "Msg" combo box
    // A field's text, in the system's ANSI code page or in UTF-16.
    void SetField(int controlId, const char* text) const;
    void SetField(int controlId, const wchar_t* text) const;

private:
    PROCESS_INFORMATION process_ = {};
    HWND main_                   = nullptr;
};

// Wine's notepad, started as another program, its main window placed at
// `place` without activation; closed when this goes.
struct Notepad {
    PROCESS_INFORMATION process = {};
    HWND main = nullptr, edit = nullptr;

    bool Start(const RECT& place);
    ~Notepad();
};

// Text of any window by WM_GETTEXT, bounded in time: in the system's ANSI
// code page, or in UTF-16 as a Unicode program reads it.
std::string WindowText(HWND window);
std::wstring WideWindowText(HWND window);
std::string ClassOf(HWND window);
std::wstring WideClassOf(HWND window);
std::string HexText(DWORD value); // "0x%08lx", a 32-bit number in full
std::string HandleText(HWND window); // as the list shows it, "0x%08x"

// Which of a process's top-level windows to take: of one class or any, shown
// only or all, layered, not layered or either.
struct WindowFilter {
    enum Layering { EITHER, LAYERED, NOT_LAYERED };
    const char* className = nullptr;
    bool shownOnly        = false;
    Layering layering     = EITHER;
};
// The process's top-level windows that pass, in Z order, the top one first;
// the top one alone, or null.
std::vector<HWND> ToolWindows(DWORD pid, const WindowFilter& filter = {});
HWND ToolWindow(DWORD pid, const WindowFilter& filter);

// The status bar's text at that cursor position and interval label, in the
// system's ANSI code page or in UTF-16.
std::string StatusTextAt(POINT at, const char* interval = "0.25秒");
std::wstring WideStatusTextAt(POINT at, const wchar_t* interval = L"0.25秒");

// Real input through SendInput: absolute moves and button clicks.
void MoveCursor(int x, int y);
void LeftDown();
void LeftUp();
void LeftClick(int x, int y);
void RightClick(int x, int y);
void PressKey(WORD vk);
// A key pressed and released while a modifier is held: PressChord(VK_CONTROL, 'C').
void PressChord(WORD modifier, WORD vk);

// Ctrl or Shift held down at the X server (XTEST, by xdotool), as a user's
// physical key is: Wine lets go of one that SendInput holds as soon as the
// pointer moves onto a window whose thread takes messages. Up again when this
// goes.
class HeldKey {
public:
    explicit HeldKey(WORD vk); // VK_CONTROL or VK_SHIFT; waits until it is down
    ~HeldKey();
    HeldKey(const HeldKey&)            = delete;
    HeldKey& operator=(const HeldKey&) = delete;

    bool Down() const; // as the system sees it now
    void Release();    // and waits until it is up

private:
    WORD vk_;
    bool held_ = true;
};
POINT CentreOf(HWND window);
POINT Centre(const RECT& r);

// The tool's message box on screen (a dialog, but not the layered overlay),
// or null.
HWND MessageBoxOf(const Tolvane& tool);
// As a user does it: a click on the status bar brings the tool to the front.
// True once it is the foreground window.
bool ActivateByStatusBar(const Tolvane& tool);

// The tool's GUI thread: the window with the keyboard focus, the one holding
// the mouse capture.
HWND FocusOf(const Tolvane& tool);
HWND CaptureOf(const Tolvane& tool);
// The cursor shown now; another process's cursor handles can only be compared.
HCURSOR CurrentCursor();

// The clipboard as another program reads and writes it. The readers give an
// empty text when the format is absent or the clipboard stays held elsewhere.
std::string ClipboardText();             // CF_TEXT, up to its NUL
std::wstring ClipboardUnicodeText();     // CF_UNICODETEXT, up to its NUL
bool SetClipboardText(const char* text); // CF_TEXT only, owned by no window

// Screen pixels as the display shows them (other processes' windows included).
// Memory inside another process (the tool's), for messages whose pointers the
// platform does not carry across processes (list-view columns and string
// measures, tooltip records).
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, SIZE_T size);
    ~RemoteBuffer();
    RemoteBuffer(const RemoteBuffer&)            = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    explicit operator bool() const { return base_ != nullptr; }
    char* At(SIZE_T offset) const { return base_ + offset; }
    void Write(SIZE_T offset, const void* data, SIZE_T size) const;
    void Read(SIZE_T offset, void* data, SIZE_T size) const;
    std::string Text(SIZE_T offset, SIZE_T size) const;

private:
    HANDLE process_;
    char* base_ = nullptr;
};

// A message sent with a bound of two seconds; its result, or 0.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// The address of a function of a system DLL, for a message that would have the
// tool call it; null unless the tool's process holds the same code there.
LPARAM SharedProcedure(const Tolvane& tool, const char* module, const char* name);
// Another process's private memory, as its regions report it: what is
// committed, and what is reserved, committed or not. Wine's process counters
// leave thread stacks out.
struct AddressSpace {
    SIZE_T committed, reserved;
};
AddressSpace AddressSpaceOf(HANDLE process);
// Without a system tray on the X desktop, Wine's X11 driver shows each
// notification icon as a visible child of its own tray window.
int TrayIconCount();
bool UnderWine();
// The locale a case was started in (TOLVANE_LANG, Japanese without it) must be
// the one it runs in: a case that silently ran in Japanese would show nothing
// of the other code pages. A failure of the running case where it is not.
void ExpectRunsInItsLocale();
SIZE WindowSize(HWND window);
SIZE ClientSize(HWND window);
// A child's window rectangle in its parent's client coordinates.
RECT PlaceIn(HWND parent, HWND child);
std::string RectText(const RECT& r); // "(left,top)-(right,bottom)"

// A top-down 32-bit DIB section selected into a memory DC compatible with
// the screen: something to draw or copy into, and read back pixel by pixel.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&)            = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return memory_; }
    // The pixel at (x, y), once the drawing is flushed (GdiFlush).
    COLORREF At(int x, int y) const;
    const DWORD* Bits() const { return (const DWORD*)bits_; }
    const int width, height;

private:
    HDC memory_     = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_    = nullptr;
    void* bits_     = nullptr;
};

// The virtual screen: every monitor, in screen coordinates (the primary
// screen where there is one monitor).
RECT VirtualScreen();

class ScreenShot {
public:
    ScreenShot(); // the whole virtual screen, now
    // A pixel at screen coordinates; CLR_INVALID off the virtual screen.
    COLORREF At(int x, int y) const;
    bool IsRed(int x, int y) const;
    int left = 0, top = 0, width = 0, height = 0;

private:
    std::vector<DWORD> pixels_;
};

// Whether any pixel within `radius` of c, along both axes, is red.
bool RedWithin(const ScreenShot& shot, POINT c, int radius);
// The pick ring around c on the screen now: red 3 to 5 pixels from it along
// both axes, none within one pixel of it.
bool RingAt(POINT c);

// A real click in the tool's list arms a pick; true once the main window holds
// the capture. listCursor, when given, receives the cursor shown over the list
// before the click, which the pick's cross-hair replaces.
bool ArmPick(const Tolvane& tool, HCURSOR* listCursor = nullptr);

// Rests the cursor on the point and waits until the list names exactly these
// windows, top row first; the handles it names then.
std::vector<std::string> HandlesAfterHover(const Tolvane& tool, POINT at,
                                           const std::vector<HWND>& expected);
std::vector<std::string> HandleTexts(const std::vector<HWND>& windows);

// Every pixel of the virtual screen against one frame (or none) of the given line
// width: red exactly on its outline. Names the first mismatches; empty when
// the screen is as expected.
std::string FrameMismatch(const RECT* frame, int width);

// A window that records every message it receives (code, wParam, lParam)
// and answers chosen codes with chosen results.
struct Received {
    UINT code     = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Copied on receipt from what lParam points to: the text of WM_SETTEXT,
    // WM_SETTINGCHANGE and WM_DEVMODECHANGE (in UTF-16, from the system's
    // code page for an ANSI window), and a WM_COPYDATA record's dwData and
    // bytes.
    std::wstring text;
    ULONG_PTR copyTag = 0;
    std::string copyBytes;
};

// A window class of this program (or of the given module) with the
// procedure, the arrow cursor and the window colour, for windows that answer
// in a way of their own; the Unicode form leaves a class registered already
// (a system class among them) as it is.
void RegisterFixtureClass(const char* name, WNDPROC procedure = DefWindowProcA,
                          HINSTANCE instance = GetModuleHandleA(nullptr));
void RegisterFixtureClass(const wchar_t* name, WNDPROC procedure = DefWindowProcW);

// A hidden popup of this process, of a class of its own with the given window
// procedure: a target for messages sent to a window of the tool's process.
HWND CreateInProcessTarget(const char* className, WNDPROC procedure);

class FixtureThread;

class RecordingWindow {
public:
    HWND hwnd = nullptr;
    std::vector<Received> Log() const;
    void Clear();
    bool Got(UINT code) const;
    void Answer(UINT code, LRESULT result);
    LRESULT answerFor(UINT code, bool* found) const;
    void Record(const Received& received);

private:
    mutable CRITICAL_SECTION* lock_ = nullptr;
    std::vector<Received> log_;
    std::vector<std::pair<UINT, LRESULT>> answers_;
    friend class FixtureThread;
};

// A thread of the test process that owns fixture windows and pumps their
// messages, so the test's main thread can wait, check and drive input.
// Hang() stops it pumping until Resume(), like a program that stopped
// answering.
class FixtureThread {
public:
    FixtureThread();
    ~FixtureThread();
    FixtureThread(const FixtureThread&) = delete;
    FixtureThread& operator=(const FixtureThread&) = delete;

    // Runs fn on the fixture thread and waits for it.
    void Run(const std::function<void()>& fn);

    // A top-level or child recording window (class "TolvaneFixture").
    RecordingWindow* CreateRecording(const char* text, DWORD style, int x, int y, int w, int h,
                                     HWND parent = nullptr, DWORD exStyle = 0);
    // The same as a Unicode window (class "TolvaneFixtureW"), which receives
    // texts in UTF-16 as they were sent.
    RecordingWindow* CreateUnicodeRecording(const wchar_t* text, DWORD style, int x, int y, int w,
                                            int h);
    // Any window of any class, created on the fixture thread.
    HWND Create(const char* className, const char* text, DWORD style, int x, int y, int w, int h,
                HWND parent = nullptr, DWORD exStyle = 0, int id = 0);
    void Destroy(HWND window);

    void Hang();
    void Resume();
    DWORD ThreadId() const { return threadId_; }

private:
    static DWORD WINAPI Main(void* self);
    HANDLE thread_     = nullptr;
    DWORD threadId_    = 0;
    HANDLE ready_      = nullptr;
    HANDLE resume_     = nullptr;
    CRITICAL_SECTION lock_;
    std::vector<RecordingWindow*> windows_;
};

} // namespace drv
