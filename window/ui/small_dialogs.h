// The small dialogs: the modeless "Legend" of the state icons, "Change View Selection" of the
// view-definition files and the default view, and the About box.
#pragma once
#include <memory>

#include "platform/ui/dialog.h"
#include "window/ui/ids/change_view_ids.h"
#include "window/ui/view_file_list.h"

namespace kxwin {

class CLegendDlg : public platform::ui::Dialog {
public:
    CLegendDlg();

protected:
    bool OnInitDialog() override;
    bool OnHelpInfo() override;
};

class CChangeViewDlg : public platform::ui::Dialog {
public:
    explicit CChangeViewDlg(platform::ui::Window* parent = nullptr);
    ~CChangeViewDlg() override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnHelpInfo() override;

private:
    CDefaultViewChoice m_views{{change_view_ids::IDC_PHYSICAL_VIEW, change_view_ids::IDC_GRID_VIEW, change_view_ids::IDC_DEFAULT_PHYSICAL,
                                 change_view_ids::IDC_DEFAULT_GRID}};
};

class CAboutDlg : public platform::ui::Dialog {
public:
    CAboutDlg();
};

}  // namespace kxwin
