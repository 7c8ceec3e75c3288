// End-to-end tests of the context menu, the command ids, the tray icon and the
// about box of the real Tolvane.exe, driven from outside: real clicks and keys
// (SendInput), posted commands, screen pixels (gdi32), the system tray's
// windows and Shell_NotifyIconA (shell32).
#include "driver.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using namespace drv;

namespace {

// --- the menu as the user sees it -------------------------------------------

struct MenuEntry {
    const char* text; // nullptr: a separator
    int id;
};

static const MenuEntry menuEntries[] = {
    {"メニュー閉じる",  11},
    {nullptr,           0},
    {"0.25秒",          1034},
    {"0.5秒",           1035},
    {"1秒",             1036},
    {nullptr,           0},
    {"枠線幅 = 1",      1032},
    {"枠線幅 = 2",      1033},
    {nullptr,           0},
    {"主画面表示",      1028},
    {"主画面非表示",    1027},
    {nullptr,           0},
    {"普通",            1038},
    {"最前面",          1039},
    {nullptr,           0},
    {"終了",            3},
    {"バージョン情報",  9},
};
constexpr int MENU_SIZE = (int)std::size(menuEntries);

const std::vector<int> DEFAULT_MARKS = {1034, 1033, 1028, 1038};

bool Marked(const std::vector<int>& marks, int id)
{
    return std::find(marks.begin(), marks.end(), id) != marks.end();
}

// Key presses that move the selection of a freshly opened menu onto the item:
// the first Down selects the first item, and separators are skipped.
int DownsTo(int id)
{
    int downs = 0;
    for (const MenuEntry& entry : menuEntries) {
        if (entry.text) ++downs;
        if (entry.text && entry.id == id) return downs;
    }
    return -1;
}

// --- fixtures and screen places ---------------------------------------------

const RECT FIXTURE_A = {700, 260, 900, 400};
const RECT FIXTURE_B = {700, 480, 900, 620};

RecordingWindow* CreateFixture(FixtureThread& fixtures, const char* text, const RECT& r)
{
    return fixtures.CreateRecording(text, WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                    r.bottom - r.top);
}

// A closed menu leaves the cursor on the corner of the frame the overlay drew
// around it, where the tool sees only its own overlay; the cursor goes back
// onto fixture A so that the list follows again.
void Park() { MoveCursor(Centre(FIXTURE_A).x, Centre(FIXTURE_A).y); }

// Width of the red frame drawn just inside `r`, read at the middle of each
// edge from the outside in; -1 when the edges disagree.
int FrameWidth(const ScreenShot& shot, const RECT& r)
{
    const POINT mid = Centre(r);
    struct Edge {
        int x, y, dx, dy;
    };
    const Edge edges[] = {
        {r.left,      mid.y,        1,  0},
        {r.right - 1, mid.y,        -1, 0},
        {mid.x,       r.top,        0,  1},
        {mid.x,       r.bottom - 1, 0,  -1},
    };
    int width = -2;
    for (const Edge& e : edges) {
        int n = 0;
        while (n < 5 && shot.IsRed(e.x + n * e.dx, e.y + n * e.dy)) ++n;
        if (width == -2) width = n;
        else if (width != n) return -1;
    }
    return width;
}

int FrameWidthNow(const RECT& r) { return FrameWidth(ScreenShot(), r); }

bool FrameBecomes(const RECT& r, int width, DWORD timeoutMs = 4000)
{
    return WaitFor([&] { return FrameWidthNow(r) == width; }, timeoutMs);
}

// --- the tool's windows -----------------------------------------------------

std::vector<HWND> ShownWindows(DWORD pid) { return ToolWindows(pid, {nullptr, true}); }

HWND ShownMenu(DWORD pid) { return ToolWindow(pid, {"#32768", true}); }

HWND WaitMenu(const Tolvane& tool, DWORD timeoutMs = 3000)
{
    HWND menu = nullptr;
    WaitFor([&] { return (menu = ShownMenu(tool.ProcessId())) != nullptr; }, timeoutMs);
    return menu;
}

bool WaitMenuClosed(const Tolvane& tool)
{
    return WaitFor([&] { return ShownMenu(tool.ProcessId()) == nullptr; }, 3000);
}

// The static control of a dialog that shows an icon (SS_ICON).
HWND IconControl(HWND dialog)
{
    for (HWND child = FindWindowExA(dialog, nullptr, "Static", nullptr); child;
         child = FindWindowExA(dialog, child, "Static", nullptr))
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return child;
    return nullptr;
}

bool IsTopmost(HWND window) { return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// Whether `upper` comes before `lower` in the Z-order of top-level windows.
bool Above(HWND upper, HWND lower)
{
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == upper) return true;
        if (w == lower) return false;
    }
    return false;
}

struct Interval {
    int id;
    int ms;
    const char* label;
};

static const Interval intervals[] = {
    {1034, 250,  "更新間隔=0.25秒"},
    {1035, 500,  "更新間隔=0.5秒"},
    {1036, 1000, "更新間隔=1秒"},
};

// The interval the status text names, in milliseconds; 0 when none.
int NamedInterval(const std::string& status)
{
    for (const Interval& interval : intervals) {
        const std::string label = interval.label;
        if (status.size() >= label.size() &&
            status.compare(status.size() - label.size(), label.size(), label) == 0)
            return interval.ms;
    }
    return 0;
}

int IntervalAfterNextTick(const Tolvane& tool)
{
    return tool.WaitTick() ? NamedInterval(tool.StatusText()) : 0;
}

bool TopRowIs(const Tolvane& tool, HWND window)
{
    return WaitFor(
        [&] {
            std::vector<ListRow> rows = tool.Rows();
            return !rows.empty() && rows[0].handle == HandleText(window);
        },
        4000);
}

// --- the tray ---------------------------------------------------------------

// Without a system tray on the X desktop, Wine's X11 driver keeps notification
// icons in a window of its own, "Wine System Tray": one child window per icon,
// 20 by 20 pixels with the icon drawn at 16 by 16 in the middle, hidden while
// empty. A window manager places it at the top left like any other window, so
// the main window, placed there too and shown later, covers it. The tests look
// at it where a taskbar would show it: moved to the bottom right corner of the
// screen, above the other windows.
HWND TrayWindow() { return FindWindowA("__winex11_standalone_tray", nullptr); }

void BringTrayIntoView(HWND tray)
{
    RECT r;
    GetWindowRect(tray, &r);
    const int x = GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left);
    const int y = GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top);
    if (r.left == x && r.top == y) return;
    SetWindowPos(tray, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    WaitFor(
        [&] {
            GetWindowRect(tray, &r);
            return r.left == x && r.top == y;
        },
        3000);
}

std::vector<HWND> TrayIcons()
{
    std::vector<HWND> icons;
    HWND tray = TrayWindow();
    if (!tray || !IsWindowVisible(tray)) return icons;
    BringTrayIntoView(tray);
    for (HWND icon = FindWindowExA(tray, nullptr, "__winex11_tray_icon", nullptr); icon;
         icon = FindWindowExA(tray, icon, "__winex11_tray_icon", nullptr))
        if (IsWindowVisible(icon)) icons.push_back(icon);
    return icons;
}

HWND NewTrayIcon(const std::vector<HWND>& before)
{
    for (HWND icon : TrayIcons())
        if (std::find(before.begin(), before.end(), icon) == before.end()) return icon;
    return nullptr;
}

HWND WaitNewTrayIcon(const std::vector<HWND>& before)
{
    HWND icon = nullptr;
    WaitFor([&] { return (icon = NewTrayIcon(before)) != nullptr; }, 5000);
    return icon;
}

bool InTray(HWND icon)
{
    std::vector<HWND> icons = TrayIcons();
    return std::find(icons.begin(), icons.end(), icon) != icons.end();
}

// The tool's icon 1084 drawn at a size over black and over white: where the
// two agree the icon is opaque, and the screen must show exactly that colour.
struct IconImage {
    int size = 0;
    std::vector<COLORREF> onBlack, onWhite;
};

std::vector<COLORREF> DrawIconOver(HICON icon, int size, COLORREF background)
{
    Canvas canvas(size, size);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all     = {0, 0, size, size};
    FillRect(canvas.Dc(), &all, brush);
    DeleteObject(brush);
    DrawIconEx(canvas.Dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    GdiFlush();
    std::vector<COLORREF> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) pixels.push_back(canvas.At(x, y));
    return pixels;
}

IconImage ToolIcon(int size)
{
    IconImage image;
    HMODULE exe = LoadLibraryExA((ExeFolder() + "\\Tolvane.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
    HICON icon  = (HICON)LoadImageA(exe, MAKEINTRESOURCEA(1084), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE);
    if (icon) {
        image.size    = size;
        image.onBlack = DrawIconOver(icon, size, RGB(0, 0, 0));
        image.onWhite = DrawIconOver(icon, size, RGB(255, 255, 255));
        DestroyIcon(icon);
    }
    if (exe) FreeLibrary(exe);
    return image;
}

// True when the screen at (x, y) shows the icon's opaque pixels, and there
// are enough of them to tell the icon from an empty place.
bool ShowsIcon(const ScreenShot& shot, int x, int y, const IconImage& image)
{
    if (!image.size) return false;
    int opaque = 0;
    for (int row = 0; row < image.size; ++row)
        for (int col = 0; col < image.size; ++col) {
            const size_t i = (size_t)row * image.size + col;
            if (image.onBlack[i] != image.onWhite[i]) continue;
            if (shot.At(x + col, y + row) != image.onBlack[i]) return false;
            ++opaque;
        }
    return opaque >= image.size * image.size / 4;
}

// The tray window is shown again when an icon comes back to an empty tray,
// and the window manager may then place it anew: the icon is looked for
// where the tray is at each look.
bool TrayIconShowsToolIcon(HWND icon)
{
    const int size        = GetSystemMetrics(SM_CXSMICON);
    const IconImage image = ToolIcon(size);
    return WaitFor(
        [&] {
            if (HWND tray = TrayWindow()) BringTrayIntoView(tray);
            RECT r;
            GetWindowRect(icon, &r);
            const int x = r.left + (r.right - r.left - size) / 2;
            const int y = r.top + (r.bottom - r.top - size) / 2;
            return ShowsIcon(ScreenShot(), x, y, image);
        },
        5000);
}

// The tray icon of the one running tool, or null where there is no such tray.
HWND ToolTrayIcon()
{
    std::vector<HWND> icons = TrayIcons();
    return icons.empty() ? nullptr : icons.back();
}

void DoubleClick(POINT p)
{
    LeftClick(p.x, p.y);
    LeftClick(p.x, p.y);
}

// --- pictures of an open menu -----------------------------------------------

struct MenuPicture {
    RECT window = {};
    ScreenShot shot;
};

bool SameArea(const ScreenShot& a, const ScreenShot& b, const RECT& r)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (a.At(x, y) != b.At(x, y)) return false;
    return true;
}

// Takes pictures until two in a row agree, so that the menu is fully drawn.
MenuPicture Photograph(HWND menu)
{
    MenuPicture picture;
    GetWindowRect(menu, &picture.window);
    ScreenShot previous;
    WaitFor(
        [&] {
            Pump(100);
            ScreenShot now;
            const bool settled = SameArea(previous, now, picture.window);
            previous           = now;
            return settled;
        },
        3000);
    picture.shot = previous;
    return picture;
}

// The same menu built and opened by this process, so that the platform draws
// it with the same font and check mark, and says where each item lies.
class ReferenceMenu {
public:
    ReferenceMenu(const std::vector<int>& marks, POINT at) : marks_(marks), at_(at)
    {
        thread_ = CreateThread(nullptr, 0, Track, this, 0, nullptr);
        WaitFor([&] { return (window = ShownMenu(GetCurrentProcessId())) != nullptr; }, 3000);
    }
    ~ReferenceMenu()
    {
        if (window) PressKey(VK_ESCAPE);
        if (WaitForSingleObject(thread_, 5000) != WAIT_OBJECT_0 && owner_)
            PostMessageA(owner_, WM_CANCELMODE, 0, 0);
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
    }
    ReferenceMenu(const ReferenceMenu&)            = delete;
    ReferenceMenu& operator=(const ReferenceMenu&) = delete;

    // Where the item lies, relative to the menu window.
    RECT ItemRect(int position) const
    {
        // Without a window the platform measures from the menu's own window.
        RECT item = {}, frame = {};
        GetMenuItemRect(nullptr, menu_, position, &item);
        GetWindowRect(window, &frame);
        OffsetRect(&item, -frame.left, -frame.top);
        return item;
    }

    HWND window = nullptr;

private:
    static DWORD WINAPI Track(void* param)
    {
        ReferenceMenu* self = (ReferenceMenu*)param;
        self->owner_ = CreateWindowExA(0, "Static", "reference", WS_POPUP, 0, 0, 1, 1, nullptr,
                                       nullptr, GetModuleHandleA(nullptr), nullptr);
        self->menu_  = CreatePopupMenu();
        for (const MenuEntry& entry : menuEntries) {
            if (!entry.text) AppendMenuA(self->menu_, MF_SEPARATOR, 0, nullptr);
            else
                AppendMenuA(self->menu_,
                            MF_STRING | (Marked(self->marks_, entry.id) ? MF_CHECKED : 0),
                            entry.id, entry.text);
        }
        SetForegroundWindow(self->owner_);
        TrackPopupMenu(self->menu_, TPM_RETURNCMD, self->at_.x, self->at_.y, 0, self->owner_,
                       nullptr);
        DestroyMenu(self->menu_);
        DestroyWindow(self->owner_);
        return 0;
    }

    std::vector<int> marks_;
    POINT at_;
    HANDLE thread_ = nullptr;
    HWND owner_    = nullptr;
    HMENU menu_    = nullptr;
};

RECT OnScreen(const RECT& relative, const RECT& window)
{
    RECT r = relative;
    OffsetRect(&r, window.left, window.top);
    return r;
}

// Whether anything is drawn in the check column at the left of an item row.
bool HasCheckMark(const MenuPicture& picture, const RECT& screenItem)
{
    const COLORREF background = picture.shot.At(screenItem.right - 2, screenItem.top + 1);
    const int column          = GetSystemMetrics(SM_CXMENUCHECK);
    for (int y = screenItem.top; y < screenItem.bottom; ++y)
        for (int x = screenItem.left; x < screenItem.left + column; ++x)
            if (picture.shot.At(x, y) != background) return true;
    return false;
}

bool SameItem(const MenuPicture& a, const MenuPicture& b, const RECT& relative)
{
    for (int y = relative.top; y < relative.bottom; ++y)
        for (int x = relative.left; x < relative.right; ++x)
            if (a.shot.At(a.window.left + x, a.window.top + y) !=
                b.shot.At(b.window.left + x, b.window.top + y))
                return false;
    return true;
}

// The open menu of the tool must look, item by item, like the reference menu
// with the given marks; the tool's menu is closed with Escape on the way.
// The platform does not let another process read a menu's items (the handle
// that MN_GETHMENU returns is not a menu here), so its picture is compared.
void ExpectMenuShows(const Tolvane& tool, HWND menu, const std::vector<int>& marks)
{
    const MenuPicture shown = Photograph(menu);
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitMenuClosed(tool));

    ReferenceMenu reference(marks, {shown.window.left, shown.window.top});
    ASSERT_NE(nullptr, reference.window);
    const MenuPicture expected = Photograph(reference.window);
    EXPECT_EQ(expected.window.right - expected.window.left, shown.window.right - shown.window.left)
        << "menu width";
    EXPECT_EQ(expected.window.bottom - expected.window.top, shown.window.bottom - shown.window.top)
        << "menu height";
    for (int i = 0; i < MENU_SIZE; ++i) {
        const MenuEntry& entry = menuEntries[i];
        const RECT item        = reference.ItemRect(i);
        const char* name       = entry.text ? entry.text : "(separator)";
        EXPECT_TRUE(SameItem(shown, expected, item)) << "item " << i + 1 << " " << name;
        if (entry.text) {
            EXPECT_EQ(Marked(marks, entry.id), HasCheckMark(shown, OnScreen(item, shown.window)))
                << "check mark of item " << i + 1 << " " << name;
        }
    }
}

// The open menu shows the marks and stands where the platform opens the same
// menu at the cursor: its top left corner at the cursor where it fits below
// and right of it, as in the list; elsewhere, as at a tray in the screen's
// bottom right corner, moved so that it fits on the screen.
void ExpectMenuShowsAtCursor(const Tolvane& tool, HWND menu, const std::vector<int>& marks)
{
    POINT cursor;
    GetCursorPos(&cursor);
    RECT r;
    GetWindowRect(menu, &r);
    ExpectMenuShows(tool, menu, marks);
    ReferenceMenu reference(marks, cursor);
    ASSERT_NE(nullptr, reference.window);
    RECT expected;
    GetWindowRect(reference.window, &expected);
    EXPECT_TRUE(EqualRect(&expected, &r)) << "menu at " << r.left << "," << r.top << " instead of "
                                          << expected.left << "," << expected.top;
    if (cursor.x + (r.right - r.left) <= GetSystemMetrics(SM_CXSCREEN)) {
        EXPECT_EQ(cursor.x, r.left);
    }
    if (cursor.y + (r.bottom - r.top) <= GetSystemMetrics(SM_CYSCREEN)) {
        EXPECT_EQ(cursor.y, r.top);
    }
}

// A menu opens at the click, so the next click at the same place lands on the
// corner of the frame the overlay drew around that menu, and the overlay
// takes it; the cursor waits on fixture A until the frame has moved away.
// The frame's pixels may lie under the main window (a topmost main window is
// stacked above the overlay under a window manager) and still take the click,
// so the overlay's shape counts, not only what the screen shows.
HWND RightClickForMenu(const Tolvane& tool, POINT p)
{
    Park();
    WaitFor([&] { return !ScreenShot().IsRed(p.x, p.y) && WindowFromPoint(p) != tool.Overlay(); },
            3000);
    RightClick(p.x, p.y);
    return WaitMenu(tool);
}

HWND OpenFromList(const Tolvane& tool) { return RightClickForMenu(tool, CentreOf(tool.List())); }

HWND OpenFromTray(const Tolvane& tool)
{
    HWND icon = ToolTrayIcon();
    return icon ? RightClickForMenu(tool, CentreOf(icon)) : nullptr;
}

// Chooses an item of the open menu with the arrow keys and Enter.
bool Choose(const Tolvane& tool, int id)
{
    for (int i = DownsTo(id); i > 0; --i) PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    const bool closed = WaitMenuClosed(tool);
    Park();
    return closed;
}

// --- what a setting looks like from outside ---------------------------------

enum class Aspect { INTERVAL, FRAME, TOPMOST };

int Observe(const Tolvane& tool, Aspect aspect)
{
    switch (aspect) {
    case Aspect::INTERVAL: return IntervalAfterNextTick(tool);
    case Aspect::FRAME:    return FrameWidthNow(FIXTURE_A);
    case Aspect::TOPMOST:  return IsTopmost(tool.Main()) ? 1 : 0;
    }
    return -1;
}

bool Shows(const Tolvane& tool, Aspect aspect, int value)
{
    return WaitFor([&] { return Observe(tool, aspect) == value; }, 4000);
}

struct Setting {
    int id;
    Aspect aspect;
    int value;
};

// Both fixtures exist before the tool starts: Wine leaves a caption-less
// popup that was never activated to X unmanaged, and one mapped after the
// overlay then stays above it on screen, topmost or not.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtureA = CreateFixture(fixtures, "Fixture A", FIXTURE_A);
        fixtureB = CreateFixture(fixtures, "Fixture B", FIXTURE_B);
        Park();
        ASSERT_TRUE(tool.Start());
        ASSERT_TRUE(TopRowIs(tool, fixtureA->hwnd));
    }

    FixtureThread fixtures;
    RecordingWindow* fixtureA = nullptr;
    RecordingWindow* fixtureB = nullptr;
    Tolvane tool;
};

// --- the menu -------------------------------------------------------------------

TEST_F(MenuTest, OpensOnRightClickInListOnlyWithDefaultsMarked)
{
    struct Place {
        const char* what;
        POINT at;
    };
    RECT status;
    GetWindowRect(tool.StatusBar(), &status);
    const Place elsewhere[] = {
        {"label Msg",    CentreOf(tool.Control(1090))},
        {"label wParam", CentreOf(tool.Control(1091))},
        {"combo box",    CentreOf(tool.Control(1136))},
        {"status bar",   Centre(status)},
    };
    for (const Place& place : elsewhere) {
        RightClick(place.at.x, place.at.y);
        EXPECT_EQ(nullptr, WaitMenu(tool, 1000))
            << "menu opened by a right click on the " << place.what;
        if (ShownMenu(tool.ProcessId())) {
            PressKey(VK_ESCAPE);
            WaitMenuClosed(tool);
        }
    }

    HWND menu = OpenFromList(tool);
    ASSERT_NE(nullptr, menu) << "no menu after a right click in the list";
    ExpectMenuShowsAtCursor(tool, menu, DEFAULT_MARKS);

    Park();
    EXPECT_EQ(250, IntervalAfterNextTick(tool)) << "Escape changed the interval";
    EXPECT_TRUE(IsWindowVisible(tool.Main()));
    EXPECT_EQ(0, tool.Close());
}

TEST_F(MenuTest, ChosenSettingsTakeEffectAndAreMarkedNextTime)
{
    struct Round {
        Setting choices[3];
        std::vector<int> marks;
    };
    const Round rounds[] = {
        {{{1035, Aspect::INTERVAL, 500}, {1032, Aspect::FRAME, 1}, {1039, Aspect::TOPMOST, 1}},
         {1035, 1032, 1028, 1039}},
        {{{1036, Aspect::INTERVAL, 1000}, {1033, Aspect::FRAME, 2}, {1038, Aspect::TOPMOST, 0}},
         {1036, 1033, 1028, 1038}},
        {{{1034, Aspect::INTERVAL, 250}, {11, Aspect::FRAME, 2}, {11, Aspect::TOPMOST, 0}},
         DEFAULT_MARKS},
    };
    for (const Round& round : rounds) {
        for (const Setting& choice : round.choices) {
            SCOPED_TRACE(testing::Message() << "menu choice " << choice.id);
            ASSERT_NE(nullptr, OpenFromList(tool));
            ASSERT_TRUE(Choose(tool, choice.id));
            EXPECT_TRUE(Shows(tool, choice.aspect, choice.value));
        }
        HWND menu = OpenFromList(tool);
        ASSERT_NE(nullptr, menu);
        ExpectMenuShows(tool, menu, round.marks);
        Park();
    }
    EXPECT_EQ(0, tool.Close());
}

TEST_F(MenuTest, HideShowAboutAndExitFromMenu)
{
    ASSERT_NE(nullptr, ToolTrayIcon()) << "no tray icon to reopen the menu from";

    ASSERT_NE(nullptr, OpenFromList(tool));
    ASSERT_TRUE(Choose(tool, 1027));
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(tool.Main()); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return tool.Overlay() == nullptr; }, 10000));

    HWND menu = OpenFromTray(tool);
    ASSERT_NE(nullptr, menu) << "no menu from the tray icon";
    ExpectMenuShows(tool, menu, {1034, 1033, 1027, 1038});

    ASSERT_NE(nullptr, OpenFromTray(tool));
    ASSERT_TRUE(Choose(tool, 1028));
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(tool.Main()); }, 5000));
    EXPECT_TRUE(FrameBecomes(FIXTURE_A, 2)) << "no frame after showing the main window again";

    ASSERT_NE(nullptr, OpenFromList(tool));
    ASSERT_TRUE(Choose(tool, 9));
    HWND box = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (box = MessageBoxOf(tool)) != nullptr; }, 5000));
    EXPECT_EQ("バージョン情報", WindowText(box));
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, 10000));

    ASSERT_NE(nullptr, OpenFromList(tool));
    for (int i = DownsTo(3); i > 0; --i) PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    EXPECT_EQ(0, tool.WaitExit());
}

// --- commands from outside ------------------------------------------------------

TEST_F(MenuTest, IntervalCommandsRetimeTheTickAndNameTheInterval)
{
    struct Case {
        WPARAM wParam;
        int ms;
    };
    // Slowest first, so that a lower bound on the gap between ticks shows
    // that the timer itself changed; the notification code in the high word
    // is not looked at.
    const Case cases[] = {
        {1036,                    1000},
        {1035,                    500},
        {1034,                    250},
        {MAKEWPARAM(1036, 1),     1000},
        {MAKEWPARAM(1034, 0x300), 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wParam 0x" << std::hex << c.wParam);
        PostMessageA(tool.Main(), WM_COMMAND, c.wParam, 0);
        ASSERT_TRUE(tool.Sync());
        EXPECT_EQ(c.ms, IntervalAfterNextTick(tool));
        ASSERT_TRUE(tool.WaitTick());
        const DWORD start = GetTickCount();
        ASSERT_TRUE(tool.WaitTick());
        EXPECT_GE(GetTickCount() - start, (DWORD)(c.ms * 8 / 10))
            << "ticks closer than the interval";
    }
    EXPECT_EQ(0, tool.Close());
}

TEST_F(MenuTest, BorderCommandsSetTheFrameWidthOnScreen)
{
    EXPECT_TRUE(FrameBecomes(FIXTURE_A, 2)) << "default width";
    const Setting cases[] = {
        {1032, Aspect::FRAME, 1},
        {1033, Aspect::FRAME, 2},
        {1032, Aspect::FRAME, 1},
    };
    for (const Setting& c : cases) {
        tool.Command(c.id);
        EXPECT_TRUE(FrameBecomes(FIXTURE_A, c.value)) << "command " << c.id << ": width "
                                                      << FrameWidthNow(FIXTURE_A);
    }
    EXPECT_EQ(0, tool.Close());
}

TEST_F(MenuTest, HidingClosesTheOverlayAndShowingBringsBothBack)
{
    ASSERT_TRUE(FrameBecomes(FIXTURE_A, 2));

    tool.Command(1027);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(tool.Main()); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return tool.Overlay() == nullptr; }, 10000))
        << "a layered window of the tool is left";
    MoveCursor(Centre(FIXTURE_B).x, Centre(FIXTURE_B).y);
    EXPECT_TRUE(TopRowIs(tool, fixtureB->hwnd)) << "the list stopped following while hidden";
    ScreenShot hidden;
    EXPECT_EQ(0, FrameWidth(hidden, FIXTURE_A));
    EXPECT_EQ(0, FrameWidth(hidden, FIXTURE_B));

    tool.Command(1028);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(tool.Main()); }, 5000));
    HWND overlay = tool.Overlay();
    ASSERT_NE(nullptr, overlay) << "no overlay after showing";
    EXPECT_TRUE(IsWindowVisible(overlay));
    EXPECT_TRUE(FrameBecomes(FIXTURE_B, 2)) << "no frame on fixture B";
    EXPECT_EQ(0, FrameWidthNow(FIXTURE_A)) << "red left on fixture A's edges";
    EXPECT_EQ(tool.Main(), GetForegroundWindow());
    EXPECT_EQ(0, tool.Close());
}

TEST_F(MenuTest, TopmostKeepsTheMainWindowAboveLaterWindowsUntilNormal)
{
    auto raise = [&](HWND window) {
        fixtures.Run([&] {
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetForegroundWindow(window);
        });
        tool.Sync();
    };
    EXPECT_FALSE(IsTopmost(tool.Main()));

    tool.Command(1039);
    EXPECT_TRUE(IsTopmost(tool.Main()));
    HWND later = CreateFixture(fixtures, "Later", {200, 80, 450, 160})->hwnd;
    raise(later);
    EXPECT_TRUE(Above(tool.Main(), later)) << "a later window covers the topmost main window";

    tool.Command(1038);
    EXPECT_FALSE(IsTopmost(tool.Main()));
    raise(later);
    EXPECT_TRUE(Above(later, tool.Main())) << "the main window stays on top after 普通";

    tool.Command(1039);
    EXPECT_TRUE(Above(tool.Main(), later)) << "最前面 again does not lift the main window";
    EXPECT_EQ(0, tool.Close());
}

TEST_F(MenuTest, HideOnlyKeepsOverlayAndShownMark)
{
    HWND overlay = tool.Overlay();
    ASSERT_NE(nullptr, overlay);

    tool.Command(2);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(tool.Main()); }, 10000));
    EXPECT_EQ(overlay, tool.Overlay());
    EXPECT_TRUE(IsWindowVisible(overlay));
    MoveCursor(Centre(FIXTURE_B).x, Centre(FIXTURE_B).y);
    EXPECT_TRUE(TopRowIs(tool, fixtureB->hwnd));
    EXPECT_TRUE(FrameBecomes(FIXTURE_B, 2)) << "the frame stopped following";

    HWND menu = OpenFromTray(tool);
    ASSERT_NE(nullptr, menu) << "no menu from the tray icon";
    ExpectMenuShows(tool, menu, DEFAULT_MARKS);
    EXPECT_EQ(0, tool.Close());
}

TEST_F(MenuTest, MinimisingHidesToTheTray)
{
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutA(tool.Main(), WM_SYSCOMMAND, SC_MINIMIZE, 0, SMTO_NORMAL, 15000,
                                    &result));
    EXPECT_EQ(1u, result);
    // A hidden window has no taskbar button.
    EXPECT_FALSE(IsWindowVisible(tool.Main()));
    EXPECT_FALSE(IsIconic(tool.Main()));
    EXPECT_EQ(nullptr, tool.Overlay());

    HWND menu = OpenFromTray(tool);
    ASSERT_NE(nullptr, menu) << "no menu from the tray icon";
    ExpectMenuShows(tool, menu, {1034, 1033, 1027, 1038});

    ASSERT_NE(nullptr, OpenFromTray(tool));
    ASSERT_TRUE(Choose(tool, 1028));
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(tool.Main()); }, 5000));
    EXPECT_FALSE(IsIconic(tool.Main()));
    EXPECT_TRUE(FrameBecomes(FIXTURE_A, 2));
    EXPECT_EQ(0, tool.Close());
}

TEST_F(MenuTest, InertCommandsChangeNothing)
{
    const WPARAM inert[] = {
        11, 1037, 0, 1, 4, 10, 12, 1026, 1029, 1040, 0xFFFF,
        MAKEWPARAM(1056, BN_CLICKED), MAKEWPARAM(1136, CBN_SELCHANGE), MAKEWPARAM(1154, EN_CHANGE),
    };
    HWND overlay                    = tool.Overlay();
    const std::vector<HWND> windows = ShownWindows(tool.ProcessId());
    ASSERT_TRUE(FrameBecomes(FIXTURE_A, 2));

    for (WPARAM wParam : inert) PostMessageA(tool.Main(), WM_COMMAND, wParam, 0);
    ASSERT_TRUE(tool.Sync());
    Pump(300);

    EXPECT_TRUE(tool.Running());
    EXPECT_EQ(windows, ShownWindows(tool.ProcessId()));
    EXPECT_EQ(overlay, tool.Overlay());
    EXPECT_FALSE(IsTopmost(tool.Main()));
    EXPECT_EQ(250, IntervalAfterNextTick(tool));
    EXPECT_EQ(2, FrameWidthNow(FIXTURE_A));
    HWND menu = OpenFromList(tool);
    ASSERT_NE(nullptr, menu);
    ExpectMenuShows(tool, menu, DEFAULT_MARKS);
    EXPECT_EQ(0, tool.Close());
}

TEST_F(MenuTest, ExitCommandEndsWithCodeZeroAndRemovesTheIcon)
{
    HWND icon = nullptr;
    WaitFor([&] { return (icon = ToolTrayIcon()) != nullptr; }, 5000);
    const bool trayExists = TrayWindow() != nullptr;
    tool.Command(3);
    EXPECT_EQ(0, tool.WaitExit());
    if (!icon && !trayExists) GTEST_SKIP() << "no Wine stand-alone tray on this display";
    ASSERT_NE(nullptr, icon) << "no tray icon while the tool ran";
    EXPECT_TRUE(WaitFor([&] { return !InTray(icon); }, 5000)) << "icon left in the tray";
}

// --- the tray icon ------------------------------------------------------------

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        before = TrayIcons();
        Park();
        ASSERT_TRUE(tool.Start());
        icon = WaitNewTrayIcon(before);
        if (!icon && !TrayWindow())
            GTEST_SKIP() << "no Wine stand-alone tray on this display";
        ASSERT_NE(nullptr, icon) << "no icon added to the tray";
    }

    std::vector<HWND> before;
    Tolvane tool;
    HWND icon = nullptr;
};

TEST_F(TrayTest, IconShownWhileRunningAndRemovedOnClose)
{
    EXPECT_TRUE(TrayIconShowsToolIcon(icon)) << "the tray does not show icon 1084";

    NOTIFYICONDATAA other = {};
    other.cbSize          = sizeof other;
    other.hWnd            = tool.Main();
    other.uID             = 0x8002;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &other)) << "an icon with id 0x8002 exists";
    EXPECT_TRUE(InTray(icon));

    // Wine also drops the icons of a destroyed window, so this shows that the
    // icon goes, not who removed it.
    EXPECT_EQ(0, tool.Close());
    EXPECT_TRUE(WaitFor([&] { return !InTray(icon); }, 5000)) << "icon left in the tray";
    if (before.empty()) {
        EXPECT_FALSE(IsWindowVisible(TrayWindow())) << "the empty tray is still shown";
    }
}

TEST_F(TrayTest, IconAddedAgainWhenTheTaskbarIsCreated)
{
    NOTIFYICONDATAA record = {};
    record.cbSize          = sizeof record;
    record.hWnd            = tool.Main();
    record.uID             = 0x8001;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &record))
        << "no icon of the main window with id 0x8001";
    ASSERT_TRUE(WaitFor([&] { return !InTray(icon); }, 5000));
    const std::vector<HWND> without = TrayIcons();

    PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    HWND again = WaitNewTrayIcon(without);
    ASSERT_NE(nullptr, again) << "no icon after TaskbarCreated";
    EXPECT_TRUE(TrayIconShowsToolIcon(again));

    EXPECT_NE(nullptr, RightClickForMenu(tool, CentreOf(again)))
        << "the new icon does not open the menu";
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitMenuClosed(tool));
    EXPECT_EQ(0, tool.Close());
}

TEST_F(TrayTest, RightClickOpensTheMenuOtherClicksDoNothing)
{
    POINT p                         = CentreOf(icon);
    const std::vector<HWND> windows = ShownWindows(tool.ProcessId());

    LeftClick(p.x, p.y);
    EXPECT_EQ(nullptr, WaitMenu(tool, 1000)) << "left click opened a menu";
    DoubleClick(p);
    EXPECT_EQ(nullptr, WaitMenu(tool, 1000)) << "double click opened a menu";
    tool.Sync();
    EXPECT_EQ(windows, ShownWindows(tool.ProcessId())) << "clicks changed the tool's windows";

    RightClick(p.x, p.y);
    HWND menu = WaitMenu(tool);
    ASSERT_NE(nullptr, menu) << "right click opened no menu";
    ExpectMenuShowsAtCursor(tool, menu, DEFAULT_MARKS);

    // The icon id in the callback's wParam does not matter.
    Park();
    PostMessageA(tool.Main(), WM_APP + 1, 0x1234, WM_RBUTTONUP);
    EXPECT_NE(nullptr, WaitMenu(tool)) << "callback with another icon id opened no menu";
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitMenuClosed(tool));
    EXPECT_EQ(0, tool.Close());
}

// --- the about box --------------------------------------------------------------

TEST_F(MenuTest, AboutBoxShowsVersionAndIconAndClosesOnEnter)
{
    tool.Command(9);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = MessageBoxOf(tool)) != nullptr; }, 5000));
    EXPECT_EQ("バージョン情報", WindowText(box));
    EXPECT_EQ(tool.Main(), GetWindow(box, GW_OWNER));
    EXPECT_FALSE(IsWindowEnabled(tool.Main())) << "the box is not modal to the main window";
    EXPECT_EQ("Tolvane\nVer 2,1,2012,1002\nRelease", WindowText(GetDlgItem(box, 0xFFFF)));
    EXPECT_EQ("OK", WindowText(GetDlgItem(box, IDOK)));
    EXPECT_EQ(nullptr, GetDlgItem(box, IDCANCEL));

    HWND picture = IconControl(box);
    ASSERT_NE(nullptr, picture) << "no icon control in the box";
    DWORD_PTR held = 0;
    SendMessageTimeoutA(picture, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &held);
    EXPECT_NE(0u, held) << "the icon control holds no icon";
    RECT r;
    GetWindowRect(picture, &r);
    const IconImage image = ToolIcon(GetSystemMetrics(SM_CXICON));
    EXPECT_TRUE(WaitFor([&] { return ShowsIcon(ScreenShot(), r.left, r.top, image); }, 3000))
        << "the box does not show icon 1084";

    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, 10000)) << "Enter did not close the box";
    EXPECT_TRUE(IsWindowEnabled(tool.Main()));
    EXPECT_TRUE(tool.Running());
    EXPECT_EQ(0, tool.Close());
}

} // namespace
