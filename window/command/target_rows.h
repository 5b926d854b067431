// The target rows of a SCSI host-port page, filled from the model: row i has a combo with the
// ID the port answers to, a radio for "this controller prefers it" and one for "the other
// controller prefers it". One routine serves every family's page; a family says how many
// rows its page has, which lists of the controller record hold the port's IDs, and which IDs
// may be changed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "window/model/subsystem_model.h"

namespace platform::ui {
class Window;
}

namespace kxwin {

// The lists of one host port in a controller record.
struct HostPortLists {
    std::string_view targetNum;
    std::string_view targets;
    std::string_view prefNum;
    std::string_view prefs;
};

// Row i: combo firstCombo+i, this controller's radio firstRadio+i, the other's
// firstRadio+rows+i. The rows of the this controller's IDs get the ID at the top of the
// combo (selected) and as both radios' caption, the combo enabled when `changeable` says so;
// the rows beyond are emptied and their radios hidden and disabled. Then each controller's
// preferred IDs check its radio (and clear the other) in the rows whose selected ID they
// name; the other controller's only when the pair is not single. Nothing without a this
// controller.
void FillTargetRows(platform::ui::Window& dialog, const CSubsystemModel& model, const HostPortLists& port, int rows,
                    int firstCombo, int firstRadio, const std::function<bool(const std::string& id)>& changeable);

}  // namespace kxwin
