// What the connection object does to the person in front of the program (beeps, message
// boxes, the wait cursor and the "Subsystem Status" window) carried out by the window system.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "window/session/session_effects.h"
#include "window/ui/status_dlg_window.h"

namespace kxwin {

class AppletSessionEffects : public kxsession::Effects {
public:
    AppletSessionEffects();
    ~AppletSessionEffects() override;
    void Beep(int frequency, int durationMs) override;
    int MessageBox(const std::string& text, const std::string& title, unsigned style) override;
    void WaitCursor(bool on) override;
    void StatusWindow(int id, StatusStep step, const std::string& text) override;

private:
    std::map<int, std::unique_ptr<kxwin::CStatusDlgWindow>> m_windows;
};

}  // namespace kxwin
