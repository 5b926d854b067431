#include "window/ui/applet_view.h"

#include "platform/ui/effects.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_resources.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;

CAppletView::CAppletView()
    : FormView(IDD_APPLET_FORM),
      m_legendLarge("legend large", 32, 32, true, 4, 1),
      m_legendSmall("legend small", 16, 16, true, 4, 1),
      m_environmentIcons("environment", 20, 14, true, 4, 1) {
    static constexpr int kLegend[][2] = {{142, 309}, {134, 311}, {147, 312}, {146, 313}, {217, 314}, {167, 166},
                                         {169, 168}, {165, 164}, {224, 226}, {307, 306}, {323, 323}, {322, 322}};
    for (const auto& pair : kLegend) {
        m_legendSmall.addBitmap(pair[0]);
        m_legendLarge.addBitmap(pair[1]);
    }
    for (int bitmap : {200, 201, 203, 205, 207, 209, 225, 227, 228}) m_environmentIcons.addBitmap(bitmap);

    onCommand(ID_VIEW_REFRESH, &CAppletView::OnRefresh);
    onCommand(ID_VIEW_LEGEND, &CAppletView::OnLegend);
    onCommand(ID_CHANGE_VIEW, &CAppletView::OnChangeView);
}

CAppletView::~CAppletView() = default;

void CAppletView::OnInitialUpdate() {
    FormView::OnInitialUpdate();
    CMainFrame* frame = CMainFrame::Get();
    CAppletApp* app = CAppletApp::Get();
    if (!frame || !frame->m_session || !app) return;
    auto updater = frame->MakeViewUpdater();
    updater->SetViewFile(app->IsPhysicalViewSelected() ? app->m_physicalViewFile : app->m_gridViewFile);
    updater->UpdateViews(&frame->m_session->GetModel());
}

int CAppletView::Refresh() {
    OnRefresh();
    return 1;
}

void CAppletView::OnRefresh() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || !frame->m_session) return;
    CSubsystemModel* model = frame->m_session->Scan();
    if (!model) return;
    const ConnectionType type = frame->m_connectionType;
    if (type == ConnectionType::Serial || type == ConnectionType::Scsi)
        frame->setText(CMainFrame::TitleFor(type, frame->m_connectionName, frame->m_serialSpeed));
    else
        frame->setText(CMainFrame::TitleFor(type, frame->m_titleHostName, frame->m_subsystemName));
    auto updater = frame->MakeViewUpdater();
    updater->UpdateViews(model);
}

void CAppletView::OnLegend() {
    if (!m_legendCreated) {
        if (!m_legend.Create(this)) {
            ui::messageBox(this, "Legend Window creation failed.", "Legend", ui::MB_OK);
            return;
        }
        m_legendCreated = 1;
        return;
    }
    m_legend.show(true);
    ui::activateWindow(&m_legend);
}

void CAppletView::OnChangeView() {
    CChangeViewDlg dialog(this);
    dialog.DoModal();
}

}  // namespace kxwin
