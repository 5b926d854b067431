// Shared values of the headless window system: geometry, the numbers the programs pass
// around (dialog results, message-box styles, window messages, control notifications) and
// the states of list items. The numbers are the ones the programs' own texts use.
#pragma once
#include <cstdint>
#include <string>

namespace platform::ui {

using WParam = std::intptr_t;
using LParam = std::intptr_t;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    static Rect xywh(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
    bool operator==(const Rect&) const = default;
};

// Dialog and message-box results.
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
    IDHELP = 9,
};

// Property sheet buttons and the wizard's finish result.
enum : int {
    ID_APPLY_NOW = 12321,
    ID_WIZBACK = 12323,
    ID_WIZNEXT = 12324,
    ID_WIZFINISH = 12325,
};

// Message-box buttons (low nibble) and icons.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
constexpr unsigned kMessageBoxButtonMask = 0xF;
constexpr unsigned kMessageBoxIconMask = 0xF0;

// Window messages the programs name or the system sends.
enum : int {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_HELP = 0x0053,
    WM_COMMAND = 0x0111,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_QUERYNEWPALETTE = 0x030F,
    WM_PALETTECHANGED = 0x0311,
    WM_USER = 0x0400,
    PSM_SETWIZBUTTONS = WM_USER + 112,
};

// Control notifications (the code a handler is registered for).
enum : int {
    BN_CLICKED = 0,
    CBN_SELCHANGE = 1,
    LBN_SELCHANGE = 1,
    CBN_DROPDOWN = 7,
    CBN_EDITCHANGE = 5,
    EN_SETFOCUS = 0x0100,
    EN_CHANGE = 0x0300,
    NM_CLICK = -2,
    NM_DBLCLK = -3,
    NM_RCLICK = -5,
    LVN_ITEMCHANGED = -101,
    LVN_KEYDOWN = -155,
    TVN_SELCHANGED = -402,
    UDN_DELTAPOS = -722,
};

// List-view item states and search flags.
enum : unsigned {
    LVIS_FOCUSED = 0x1,
    LVIS_SELECTED = 0x2,
    LVIS_DROPHILITED = 0x8,
    LVNI_ALL = 0x0,
    LVNI_FOCUSED = 0x1,
    LVNI_SELECTED = 0x2,
    LVNI_DROPHILITED = 0x8,
};

// Wizard buttons for PSM_SETWIZBUTTONS.
enum : unsigned {
    PSWIZB_BACK = 0x1,
    PSWIZB_NEXT = 0x2,
    PSWIZB_FINISH = 0x4,
    PSWIZB_DISABLEDFINISH = 0x8,
};

// Help commands.
enum : unsigned {
    HELP_CONTEXT = 0x1,
    HELP_QUIT = 0x2,
    HELP_INDEX = 0x3,
    HELP_FORCEFILE = 0x9,
    HELP_FINDER = 0xB,
};

// Show commands.
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_RESTORE = 9,
};

// Command ids the platform itself gives meaning to.
enum : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_PRINT_SETUP = 57606,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_DEFAULT_HELP = 57671,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

// Key codes the programs test.
enum : int {
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_DELETE = 0x2E,
    VK_F1 = 0x70,
    VK_F5 = 0x74,
};

// Mouse cursors.
enum class Cursor { Arrow, SizeNorthSouth, SizeWestEast, Wait };

// A list or combo operation that found nothing.
constexpr int kNone = -1;

}  // namespace platform::ui
