// The resource numbers of the window programs, and the dialog templates and strings they
// share, registered with the window system by number.
#pragma once

#include <span>

namespace platform::ui {
class DialogTemplate;
}

namespace kxwin {

// Resource numbers the program's classes name.
enum : int {
    IDC_STATIC = -1,
    IDR_MAINFRAME = 128,       // menu, tool bar, accelerators, icon, document string
    IDR_SRVR_INPLACE = 4,      // in-place menu, tool bar and accelerators
    IDR_SRVR_EMBEDDED = 5,     // embedded menu and accelerators
    IDS_OLE_INIT_FAILED = 100,
    IDD_ABOUTBOX = 100,
    IDD_APPLET_FORM = 101,
    IDD_CONNECTION_SELECTION = 132,
    IDD_CONNECT_NETWORK = 138,
    IDD_SECURITY_CHECK = 139,
    IDD_SCSI_SETUP = 215,
    IDD_CHANGE_VIEW = 229,
    IDD_LEGEND = 304,
    IDD_CONNECT_SERIAL = 2133,
    IDR_VIEW_CONTEXT = 133,    // the main view's context menu
    IDD_DELETE_VIRTUAL_DISK = 339,
    IDD_PD_GENERAL = 8554,
    IDD_PD_MEMBER = 8323,
    IDD_PD_SUPPORT = 8324,
    IDS_PROPERTIES_CAPTION = 57344,
    IDI_APPLET = 128,
};

// Menu and tool-bar commands of the frames.
enum : int {
    ID_CANCEL_EDIT_SRVR = 32769,
    ID_ADD_VIRTUAL_DISK = 32784,
    ID_CONTEXT_LOCATE = 32785,
    ID_CONTEXT_PROPERTIES = 32786,
    ID_VIEW_LARGE_ICONS = 32789,
    ID_VIEW_SMALL_ICONS = 32790,
    ID_VIEW_LIST = 32792,
    ID_VIEW_DETAILS = 32793,
    ID_VIEW_REFRESH = 32795,
    ID_DEVICE_ADD = 32796,
    ID_VIRTUAL_DISK_DELETE = 32797,
    ID_VIEW_GRID = 32800,
    ID_VIEW_CABINET = 32801,
    ID_CONTROLLER_SOFTWARE = 32803,
    ID_MAKE_SPARE = 32804,
    ID_LOCATE = 32805,
    ID_LOCATE_SELECTION = 32806,
    ID_VIEW_LEGEND = 32810,
    ID_CONFIG_LOAD_INPLACE = 32811,
    ID_CONFIG_SAVE_INPLACE = 32812,
    ID_SECURITY_VIEW_ONLY = 32815,
    ID_SECURITY_MAKE_CHANGES = 32816,
    ID_CONFIG_LOAD = 32830,
    ID_CONFIG_SAVE = 32831,
    ID_CONTEXT_MAKE_SPARE = 32834,
    ID_REMOVE_MEMBER = 32836,
    ID_CONTEXT_REMOVE_SPARE = 32838,
    ID_REMOVE_SPARE = 32840,
    ID_CONFIG_OPEN = 32844,
    ID_HELP_GLOSSARY = 32847,
    ID_CHANGE_VIEW = 32850,
    ID_RESTART = 32851,
    ID_RESTART_BOTH = 32853,
    ID_DEVICE_DELETE = 32854,
    ID_ADD_REMOTE_COPY_SET = 32855,
    ID_MOVE_INITIATOR = 32856,
    ID_ADD_ASSOCIATION = 32858,
    ID_ASSOCIATION_DELETE = 32860,
    ID_ASSOCIATION_DELETE_INPLACE = 32862,
    ID_CREATE_SNAPSHOT = 32864,
    ID_EXPAND = 32865,
};

// Status-bar indicators whose panes become the four icon panes.
enum : int {
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,
    ID_INDICATOR_KANA = 59145,
};

// The platform's control-bar styles the frames give their tool bars.
enum : unsigned {
    CBRS_TOOLTIPS = 0x0010,
    CBRS_SIZE_DYNAMIC = 0x0400,
    CBRS_FLYBY = 0x0800,
    CBRS_ALIGN_TOP = 0x1000,
    CBRS_ALIGN_ANY = 0xF000,
};

struct ProgramProfile;

// Registers the dialog templates and strings that every window program shares (the about box
// and the document string from the profile). A program registers its menus, tool bars and
// accelerators itself (CAppletApp::RegisterResources).
void registerSharedResources(const ProgramProfile& profile);
// The device sheet's General page (8554) as every program has it, for a program whose family
// template replaced it.
void registerDeviceGeneralDialog();

// One row of a wizard's confirmation page: a caption and beside it the value the page fills in.
struct ValueRow {
    int caption;
    const char* text;
    int value;
};
struct ValueRowLayout {
    int x = 7;
    int captionWidth = 90;
    int valueX = 100;
    int valueWidth = 80;
    int step = 10;
};
// Lays the rows out one below the other from y; answers the y below the last.
int AddValueRows(platform::ui::DialogTemplate& t, std::span<const ValueRow> rows, int y,
                 const ValueRowLayout& layout = {});

}  // namespace kxwin
