/*
 * Carries out the session's user-facing effects with the window system. Beeps, message boxes and
 * the wait cursor pass straight through, while status windows are kept in a map under the id the
 * session gives, from their Open step to their Close step.
 */
#include "window/ui/session_bridge.h"

#include "platform/ui/effects.h"

namespace kxwin {

namespace ui = platform::ui;

AppletSessionEffects::AppletSessionEffects() = default;
AppletSessionEffects::~AppletSessionEffects() = default;

void AppletSessionEffects::Beep(int frequency, int durationMs) { ui::beep(frequency, durationMs); }

int AppletSessionEffects::MessageBox(const std::string& text, const std::string& title, unsigned style) {
    return ui::messageBox(nullptr, text, title, style);
}

// Each call with true needs a later one with false.
void AppletSessionEffects::WaitCursor(bool on) {
    if (on) ui::beginWaitCursor();
    else ui::endWaitCursor();
}

void AppletSessionEffects::StatusWindow(int id, StatusStep step, const std::string& text) {
    switch (step) {
    // Opening an id already in use builds the new window first, then destroys the old one. Title
    // and Status for an unknown id do nothing.
    case StatusStep::Open: m_windows[id] = std::make_unique<kxwin::CStatusDlgWindow>(); break;
    case StatusStep::Title:
        if (auto it = m_windows.find(id); it != m_windows.end()) it->second->SetTitle(text);
        break;
    case StatusStep::Status:
        if (auto it = m_windows.find(id); it != m_windows.end()) it->second->SetStatus(text);
        break;
    case StatusStep::Close: m_windows.erase(id); break;
    }
}

}  // namespace kxwin
