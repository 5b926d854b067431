#include "window/ui/view_updater.h"

#include "window/profile/program_profile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/viewctl/physical_view_control.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_globals.h"
#include "window/ui/main_frame.h"
#include "window/ui/manager_dispatch.h"
#include "platform/base/ascii_text.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {

using platform::iequals;

}  // namespace

namespace {
// The physical view: control 1001 of the main frame's active view.
platform::viewctl::PhysicalViewControl* physicalView() {
    CMainFrame* frame = CMainFrame::Get();
    ui::View* view = frame ? frame->GetActiveView() : nullptr;
    return view ? dynamic_cast<platform::viewctl::PhysicalViewControl*>(view->findDescendant(1001)) : nullptr;
}
}  // namespace

void CViewUpdater::SetViewFile(const std::string& file) {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return;
    frame->m_viewFiles = file;
    if (auto* control = physicalView()) control->setViewFile(file);
    if (!file.empty()) UpdatePalette();
}

void CViewUpdater::UpdatePalette() {
    CMainFrame* frame = CMainFrame::Get();
    auto* control = physicalView();
    if (!frame || !control) return;
    frame->m_palette.reset();
    auto palette = std::make_unique<ui::Palette>();
    const std::vector<std::uint8_t> logical = control->palette();
    palette->create(std::vector<unsigned char>(logical.begin(), logical.end()));
    frame->m_palette = std::move(palette);
}

void CViewUpdater::UpdateViews(CSubsystemModel* model) {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return;
    frame->BeginWaitCursor();
    FillPhysicalView(model);
    FillVirtualDiskList(model);
    FillAssociationList(model);
    ReportSubsystemStatus();
    frame->EndWaitCursor();
    if (ui::View* view = frame->GetActiveView()) view->updateWindow();
    frame->invalidate(true);
}

// The displays are the main view's; it paints them from the model.
void CViewUpdater::FillPhysicalView(CSubsystemModel*) {}
void CViewUpdater::FillVirtualDiskList(CSubsystemModel*) {}
void CViewUpdater::FillAssociationList(CSubsystemModel*) {}

void CViewUpdater::ReportSubsystemStatus() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || frame->m_connectionType != ConnectionType::Agent || !frame->m_session) return;
    CSubsystemSession& session = *frame->m_session;
    CSubsystemModel& model = session.GetModel();
    const std::string host = session.GetConnectionName();
    const std::string subsystem = session.GetSubsystemName();
    const std::optional<std::string> reply = session.GetSubsystemStatus(subsystem);
    const std::string word = reply ? CSubsystemSession::StripEndMarker(*reply) : std::string();
    auto at = [&](std::size_t i) { return i < word.size() ? word[i] : '\0'; };

    if (at(2) == '0') g_statusIcons[0] = 0;
    else if (at(2) == '1') g_statusIcons[0] = 4;
    if (at(3) == '0') g_statusIcons[1] = 1;
    else if (at(3) == '1') g_statusIcons[1] = 5;
    if (at(5) == '0') g_statusIcons[2] = 2;
    else if (at(5) == '1') g_statusIcons[2] = 6;

    // The word with its battery mark: "1", positions 1 to 3, "1", the last six characters.
    auto marked = [&] {
        const std::string middle = word.size() > 1 ? word.substr(1, 3) : std::string();
        const std::string tail = word.size() >= 6 ? word.substr(word.size() - 6) : word;
        return "1" + middle + "1" + tail;
    };
    std::string report = word;
    int severity = 0;
    for (const CControllerRecord* c : {model.ThisController(), model.OtherController()}) {
        if (!c) continue;
        const std::string& charge = c->Get(programProfile().fields.batteryCharge);
        const std::string& warning = c->Get(programProfile().fields.batteryWarning);
        if (iequals(charge, "FULLY CHARGED")) {
            if (severity == 0) g_statusIcons[3] = 3;
        } else if (charge.find("MORE THAN") != std::string::npos || charge.find("LESS THAN") != std::string::npos ||
                   warning.find("WARNING") != std::string::npos) {
            if (severity <= 1) {
                g_statusIcons[3] = 7;
                report = marked();
                severity = 1;
            }
        } else if (warning.rfind("DANGER", 0) == 0) {
            g_statusIcons[3] = 8;
            report = marked();
            severity = 2;
        }
    }
    if (m_attention == 1) report = "1" + (word.size() > 1 ? word.substr(1, 9) : std::string()) + "1";

    CAppletApp* app = CAppletApp::Get();
    if (app && app->m_startedByOle) {
        CManagerDispatch manager;
        if (manager.Acquire(nullptr, CManagerDispatch::kAcquireFailedText, ui::MB_ICONWARNING))
            manager.ReportStatus(host, subsystem, report);
    }
    frame->RedrawFrame();
}

std::string CViewUpdater::FormatCapacity(const std::string& blocks) {
    char* end = nullptr;
    const long long parsed = std::strtoll(blocks.c_str(), &end, 10);
    long long count = (blocks.empty() || end == blocks.c_str()) ? 0 : parsed;
    // Read as a 32-bit count, as the model's sizes are.
    count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count & 0xFFFFFFFF));
    double value = static_cast<double>(count) * 512.0;
    int steps = 0;
    while (value >= 1000.0) {
        value *= 0.001;
        ++steps;
    }
    static const char* const kUnits[] = {"Bytes", "KB", "MB", "GB", "TB"};
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f %s", value, steps <= 4 ? kUnits[steps] : "UK");
    return text;
}

}  // namespace kxwin
