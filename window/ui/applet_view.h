// The main view: a form view on dialog 101 that shows the scanned subsystem (the association
// list, the virtual-disk list and the physical view) and carries most of the commands.
#pragma once
#include "platform/ui/document.h"
#include "platform/ui/image_list.h"
#include "window/ui/small_dialogs.h"

namespace kxwin {

class CAppletView : public platform::ui::FormView {
public:
    CAppletView();
    ~CAppletView() override;

    // Rescans, titles the main frame by connection type and repaints; returns 1.
    virtual int Refresh();

    void OnInitialUpdate() override;
    // Document updates never repaint the view.
    void OnUpdate(platform::ui::View*, platform::ui::LParam) override {}

    // Command handlers.
    void OnRefresh();
    void OnLegend();
    void OnChangeView();

    // The legend's image lists (the Legend dialog shows them).
    platform::ui::ImageList m_legendLarge;
    platform::ui::ImageList m_legendSmall;
    platform::ui::ImageList m_environmentIcons;

    CLegendDlg m_legend;
    int m_legendCreated = 0;
};

}  // namespace kxwin
