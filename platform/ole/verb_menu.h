// The container's object item of its Edit menu, as the selected item gives it: no selection,
// "&Object", disabled; a class of one verb, that verb on one item ("Edit Quillane KXR Window
// &Object"); of several, a pop-up of the class's name and "&Object" with each verb. Verb n
// is command firstVerbId + n.
#pragma once

#include "platform/ole/client_item.h"
#include "platform/ui/window.h"

namespace platform::ole {

void updateObjectVerbMenu(ui::CommandUpdate& update, const ClientItem* selected, int firstVerbId, int lastVerbId);

// The verb a command of the object item stands for (command - firstVerbId) runs on the
// selected item from the view; S_OK, or why not (OLEOBJ_E_INVALIDVERB when there is no
// selection or the class has no such verb).
[[nodiscard]] Result doObjectVerb(ClientItem* selected, int command, int firstVerbId, ui::View* view);

}  // namespace platform::ole
