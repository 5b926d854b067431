// The launcher's resource numbers.
#pragma once

namespace kxrapplet {

enum : int {
    IDR_MAINFRAME = 128,       // menu, accelerators, document string
    IDR_SRVR_INPLACE = 4,      // the menus while the launcher is active in place ...
    IDR_SRVR_EMBEDDED = 5,     // ... and while it is embedded
    IDR_CNTR_INPLACE = 6,      // the container's menu while an item is active in place
    IDD_ABOUTBOX = 100,
    IDD_KXRAPPLET_FORM = 101,  // the container view: an empty form
    IDP_OLE_INIT_FAILED = 100,
    IDP_FAILED_TO_CREATE = 102,
};

// Commands of the container's menus.
enum : int {
    ID_CANCEL_EDIT_CNTR = 32768,
    ID_CANCEL_EDIT_SRVR = 32769,
    ID_OLE_INSERT_NEW = 57856,
    ID_OLE_EDIT_LINKS = 57857,
    ID_OLE_VERB_FIRST = 57872,
    ID_OLE_VERB_LAST = 57887,
};

}  // namespace kxrapplet
