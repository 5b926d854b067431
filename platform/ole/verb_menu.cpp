/*
 * Turns the verbs of the selected item's class into menu commands, and a chosen command back into
 * a verb to run. Both directions rest on the same rule, verb index = command - firstVerbId, so the
 * order verbsOf() gives must be the same when the menu is filled and when the command arrives.
 */
#include "platform/ole/verb_menu.h"

#include <algorithm>

#include "platform/ole/registration.h"
#include "platform/ui/menu.h"

namespace platform::ole {

namespace {

// A menu item takes one accelerator: the verb's own mark goes when it joins the object's.
std::string withoutMarks(std::string text) {
    std::erase(text, '&');
    return text;
}

// The verbs the menu can carry.
std::vector<std::string> offeredVerbs(const ClientItem* selected, int firstVerbId, int lastVerbId) {
    if (!selected || selected->clsid().empty()) return {};
    std::vector<std::string> verbs = verbsOf(selected->clsid());
    // Both ends of the range count: ids 100 to 104 leave room for 5 verbs. A reversed range is
    // raised to 0 before the cast, which would otherwise make a huge size of a negative number.
    const auto room = static_cast<std::size_t>(std::max(0, lastVerbId - firstVerbId + 1));
    if (verbs.size() > room) verbs.resize(room);
    return verbs;
}

}  // namespace

void updateObjectVerbMenu(ui::CommandUpdate& update, const ClientItem* selected, int firstVerbId, int lastVerbId) {
    const std::vector<std::string> verbs = offeredVerbs(selected, firstVerbId, lastVerbId);
    if (verbs.empty()) {
        update.setText("&Object");
        update.enable(false);
        return;
    }
    // selected is not null here, since offeredVerbs() gives no verbs without a selection.
    std::string type = typeNameOf(selected->clsid());
    if (type.empty()) type = "Object";
    update.enable(true);
    if (verbs.size() == 1) {
        update.setText(withoutMarks(verbs[0]) + " " + type + " &Object");
        return;
    }
    auto popup = std::make_shared<ui::Menu>();
    for (std::size_t n = 0; n < verbs.size(); ++n) popup->item(firstVerbId + static_cast<int>(n), verbs[n]);
    update.setText(type + " &Object");
    update.setPopup(std::move(popup));
}

Result doObjectVerb(ClientItem* selected, int command, int firstVerbId, ui::View* view) {
    const int verb = command - firstVerbId;
    if (!selected || verb < 0 || static_cast<std::size_t>(verb) >= verbsOf(selected->clsid()).size())
        return OLEOBJ_E_INVALIDVERB;
    return selected->DoVerb(verb, view);
}

}  // namespace platform::ole
