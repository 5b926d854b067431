// The resource numbers of Quenwick's own dialogs, controls and commands (the shared ones are
// in window/ui/applet_resources.h).
#pragma once

namespace quenwick {

enum : int {
    IDD_CONNECT_SERIAL = 133,
    IDD_CODE_LOAD = 134,
    IDD_SCSI_SETUP = 212,
    IDS_APP_TITLE = 57344,
};

// Commands of the view and the frames.
enum : int {
    ID_CLEAR_SCREEN = 32802,
    ID_UPDATE_FIRMWARE = 32803,
    ID_GLOSSARY = 32805,
};

// The view's form (dialog 101).
namespace applet_form_ids {
inline constexpr int IDC_TRANSCRIPT = 1121;
inline constexpr int IDC_COMMAND = 1122;
}  // namespace applet_form_ids

}  // namespace quenwick
