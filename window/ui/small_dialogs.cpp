#include "window/ui/small_dialogs.h"

#include "platform/ui/app.h"
#include "platform/ui/effects.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;

// ---- Legend ----

CLegendDlg::CLegendDlg() : Dialog(IDD_LEGEND, nullptr) {}

bool CLegendDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    ui::Application* app = ui::Application::current();
    ui::FrameWindow* frame = app ? app->mainFrame() : nullptr;
    auto* view = frame ? dynamic_cast<CAppletView*>(frame->GetActiveView()) : nullptr;
    if (!view) return true;
    struct Icon {
        int control;
        bool environment;
        int index;
    };
    static constexpr Icon kIcons[] = {
        {1194, false, 0},  {1202, false, 1}, {1203, false, 2}, {1204, false, 3}, {1205, false, 4},
        {1206, false, 5},  {1207, false, 6}, {1208, false, 7}, {1209, false, 8}, {1210, false, 9},
        {1211, false, 10}, {1212, false, 11}, {1198, true, 0}, {1215, true, 1}, {1213, true, 2},
        {1216, true, 3},   {1214, true, 4},  {1217, true, 5},  {1218, true, 6}, {1219, true, 7},
        {1220, true, 8},
    };
    for (const Icon& i : kIcons)
        label(i.control).setIcon(i.environment ? &view->m_environmentIcons : &view->m_legendLarge, i.index);
    return true;
}

bool CLegendDlg::OnHelpInfo() {
    openWindowHelp(IDD_LEGEND);
    return true;
}

// ---- Change View Selection ----

CChangeViewDlg::CChangeViewDlg(ui::Window* parent) : Dialog(IDD_CHANGE_VIEW, parent) {}
CChangeViewDlg::~CChangeViewDlg() = default;

bool CChangeViewDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_physicalList = std::make_unique<CViewFileList>(combo(1144), CViewFileList::kPhysical);
    m_physicalList->Fill();
    m_gridList = std::make_unique<CViewFileList>(combo(1145), CViewFileList::kGrid);
    m_gridList->Fill();
    CAppletApp* app = CAppletApp::Get();
    checkRadioButton(1146, 1147, app && app->IsPhysicalViewSelected() ? 1147 : 1146);
    return true;
}

void CChangeViewDlg::OnOK() {
    ui::beginWaitCursor();
    if (CAppletApp* app = CAppletApp::Get()) {
        if (isDlgButtonChecked(1147)) app->SelectPhysicalView();
        else app->SelectGridView();
        app->SetPhysicalViewFile(m_physicalList->GetSelectedFile());
        app->SetGridViewFile(m_gridList->GetSelectedFile());

        CMainFrame* frame = CMainFrame::Get();
        auto updater = frame ? frame->MakeViewUpdater() : std::make_unique<CViewUpdater>();
        updater->SetViewFile(app->IsPhysicalViewSelected() ? app->m_physicalViewFile : app->m_gridViewFile);
        if (frame && frame->m_session) {
            updater->FillPhysicalView(&frame->m_session->GetModel());
            updater->FillVirtualDiskList(&frame->m_session->GetModel());
        }
    }
    m_physicalList.reset();
    m_gridList.reset();
    ui::endWaitCursor();
    EndDialog(ui::IDOK);
}

bool CChangeViewDlg::OnHelpInfo() {
    openWindowHelp(IDD_CHANGE_VIEW);
    return true;
}

// ---- About ----

CAboutDlg::CAboutDlg() : Dialog(IDD_ABOUTBOX, nullptr) {}

}  // namespace kxwin
