// The platform's links dialog: the container's linked items, each by its source, its class's
// type name and how it is updated; the selected link is updated now, opened, given another
// source or made an embedded object, and set to be updated automatically or by hand.
#pragma once
#include <vector>

#include "platform/ole/client_item.h"
#include "platform/ui/dialog.h"

namespace platform::ole {

enum : int {
    IDD_EDIT_LINKS = 1001,
    IDC_LINKS_LIST = 2200,
    IDC_LINKS_SOURCE = 2201,
    IDC_LINKS_TYPE = 2202,
    IDC_LINKS_AUTOMATIC = 2203,
    IDC_LINKS_MANUAL = 2204,
    IDC_LINKS_UPDATE_NOW = 2205,
    IDC_LINKS_OPEN_SOURCE = 2206,
    IDC_LINKS_CHANGE_SOURCE = 2207,
    IDC_LINKS_BREAK_LINK = 2208,
};

class LinksDialog : public ui::Dialog {
public:
    // The document's linked items; Open Source opens the item from `view`.
    LinksDialog(std::vector<ClientItem*> links, ui::View* view, ui::Window* owner = nullptr);

protected:
    bool OnInitDialog() override;

private:
    void fill();
    ClientItem* selected();
    void OnSelect();
    void OnAutomatic();
    void OnManual();
    void OnUpdateNow();
    void OnOpenSource();
    void OnChangeSource();
    void OnBreakLink();
    void tell(const std::string& text);

    std::vector<ClientItem*> links_;
    ui::View* view_;
};

}  // namespace platform::ole
