// KxmWindow's main view: the older generation's (KxbWindow's: the configuration lock before
// Add Devices asks for the new devices, one rescan after "run config", a member removal
// judged by the set's own state, the Legend's temperature from the family "48" on) with
// the cabinet view offered and checked while it shows, every device that comes without a
// size offered for initializing, the added devices repainted before the lock goes back,
// and "Nothing selected to Delete!" whenever no device delete went through. A clicked device
// highlights what uses it by Kxm59Window's rule; a row or cell the model lacks ends only a
// delete's walk; a right click in the list opens the menu of the remembered row; the
// splitter is drawn grey three pixels and white two pixels from it on either side.
#pragma once

#include "window/classic/classic_view.h"

namespace kxm {

class CKxmView : public classic::CKxbView {
public:
    CKxmView();
    void OnDraw(platform::ui::Canvas& canvas) override;

protected:
    bool IsUnknownDevice(const kxwin::CDeviceRecord& device) const override;
    int RowOfRowMenu(int) const override { return m_currentVirtualDisk; }
};

}  // namespace kxm
