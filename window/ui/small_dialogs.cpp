/*
 * Implements the legend, the view selection and the About box. The legend borrows its icons from
 * the active applet view, so it shows them only while such a view exists. The view selection saves
 * its choice first and then redraws the physical view and the virtual disk list from the session's
 * model, which makes the new choice visible without a rescan.
 */
#include "window/ui/small_dialogs.h"

#include "platform/ui/app.h"
#include "platform/ui/effects.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/change_view_ids.h"
#include "window/ui/ids/legend_ids.h"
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
    // With no application, frame or applet view there is no icon source, so the dialog opens with
    // its controls as the template left them.
    if (!view) return true;
    struct Icon {
        int control;
        bool environment;
        int index;
    };
    // Each index is a position in one of two icon lists, picked by the flag: true for the view's
    // environment icons, false for its large legend icons. For example, {IDC_FAN_GOOD, true, 2}
    // takes the third environment icon. Reordering either list means changing the numbers here.
    static constexpr Icon kIcons[] = {
        {legend_ids::IDC_DISK_GOOD, false, 0},
        {legend_ids::IDC_DISK_FAILED, false, 1},
        {legend_ids::IDC_DISK_RECONSTRUCTING, false, 2},
        {legend_ids::IDC_DISK_REDUCED, false, 3},
        {legend_ids::IDC_DISK_INITIALIZING, false, 4},
        {legend_ids::IDC_DEVICE_GOOD, false, 5},
        {legend_ids::IDC_DEVICE_FAILED, false, 6},
        {legend_ids::IDC_DEVICE_RECONSTRUCTING, false, 7},
        {legend_ids::IDC_DEVICE_AVAILABLE, false, 8},
        {legend_ids::IDC_DEVICE_SPARE, false, 9},
        {legend_ids::IDC_CONTROLLER_GOOD, false, 10},
        {legend_ids::IDC_CONTROLLER_FAILED, false, 11},
        {legend_ids::IDC_POWER_GOOD, true, 0},
        {legend_ids::IDC_POWER_WARNING, true, 1},
        {legend_ids::IDC_FAN_GOOD, true, 2},
        {legend_ids::IDC_FAN_WARNING, true, 3},
        {legend_ids::IDC_TEMPERATURE_GOOD, true, 4},
        {legend_ids::IDC_TEMPERATURE_WARNING, true, 5},
        {legend_ids::IDC_BATTERY_GOOD, true, 6},
        {legend_ids::IDC_BATTERY_WARNING, true, 7},
        {legend_ids::IDC_BATTERY_FAILED, true, 8},
    };
    const bool temperature = view->LegendShowsTemperature();
    for (const Icon& i : kIcons) {
        if (!temperature && (i.control == legend_ids::IDC_TEMPERATURE_GOOD || i.control == legend_ids::IDC_TEMPERATURE_WARNING))
            continue;
        label(i.control).setIcon(i.environment ? &view->m_environmentIcons : &view->m_legendLarge, i.index);
    }
    // The loop above only left the two temperature icons unset; their caption and texts still have
    // to be hidden. An id without a control is passed over.
    if (!temperature)
        for (int id : {legend_ids::IDC_TEMPERATURE_CAPTION, legend_ids::IDC_TEMPERATURE_GOOD_TEXT,
                       legend_ids::IDC_TEMPERATURE_WARNING_TEXT})
            if (ui::Window* control = item(id)) control->show(false);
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
    // Runs after the base class initialisation because it works on the dialog's controls.
    m_views.Fill(*this);
    return true;
}

void CChangeViewDlg::OnOK() {
    ui::beginWaitCursor();
    // Saving comes first: the view file names read below are to reflect the new choice.
    m_views.Save(*this);
    if (CAppletApp* app = CAppletApp::Get()) {
        CMainFrame* frame = CMainFrame::Get();
        // Without a frame a plain updater stands in, but nothing is filled then, since the model
        // comes from the frame's session.
        auto updater = frame ? frame->MakeViewUpdater() : std::make_unique<CViewUpdater>();
        updater->SetViewFile(app->IsPhysicalViewSelected() ? app->m_physicalViewFile : app->m_gridViewFile);
        if (frame && frame->m_session) {
            updater->FillPhysicalView(&frame->m_session->GetModel());
            updater->FillVirtualDiskList(&frame->m_session->GetModel());
        }
    }
    combo(change_view_ids::IDC_PHYSICAL_VIEW).resetContent();
    combo(change_view_ids::IDC_GRID_VIEW).resetContent();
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
