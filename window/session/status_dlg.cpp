#include "window/session/status_dlg.h"

namespace kxwin {

namespace ui = platform::ui;

ui::DialogTemplate CStatusDlg::Template() {
    if (const ui::DialogTemplate* registered = ui::Resources::dialog(kTemplateId))
        return *registered;
    return Template("Subsystem Status");
}

ui::DialogTemplate CStatusDlg::Template(const std::string& caption) {
    ui::DialogTemplate t(kTemplateId, caption, ui::Rect::xywh(0, 0, 214, 102));
    t.label(kTitleControl, "", ui::Rect::xywh(10, 10, 189, 8));
    t.label(kStatusControl, "", ui::Rect::xywh(20, 40, 180, 50));
    return t;
}

CStatusDlg::CStatusDlg(ui::Window*) : ui::Dialog(Template()) {
    // The dialog only shows how a long step goes; the step runs without it just the same.
    static_cast<void>(Create(nullptr));
}

CStatusDlg::~CStatusDlg() { DestroyWindow(); }

void CStatusDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.text(kStatusControl, m_status);
    dx.text(kTitleControl, m_title);
}

// Each change is painted at once: the program is busy until the step ends, and the person
// watching a long scan should see which step it is at.
void CStatusDlg::SetTitle(const std::string& text) {
    m_title = text;
    if (ui::Window* w = item(kTitleControl)) w->setText(text);
    updateWindow();
}

void CStatusDlg::SetStatus(const std::string& text) {
    m_status = text;
    if (ui::Window* w = item(kStatusControl)) w->setText(text);
    updateWindow();
}

}  // namespace kxwin
