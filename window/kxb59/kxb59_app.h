// Kxb59Window's application object and main frame: Kxm59Window's with the KXB59 profile, the
// family's connection object, repaint, main view and dialogs. It connects over a serial line
// or through the agent only, its status bar shows one picture (the cache battery), and WM_USER+1
// without view files looks for the grid view's file alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "window/kxm59/kxm59_app.h"

namespace kxb59 {

class CKxb59Frame : public kxm59::CKxm59Frame {
public:
    std::unique_ptr<kxwin::CViewUpdater> MakeViewUpdater() override;
    std::unique_ptr<kxwin::CCliCommand> MakeComposer() override;

protected:
    std::unique_ptr<kxwin::CSubsystemSession> MakeSession(kxwin::ConnectionType type, const std::string& connectionName,
                                                     const std::string& text) override;
    std::unique_ptr<kxwin::CSubsystemHelper> MakeHelper() override;
    std::unique_ptr<kxwin::CConnectionSelectionDlg> MakeSelectionDialog() override;
    std::unique_ptr<kxwin::CConnectSerialDlg> MakeSerialDialog() override;
    // The message pane and the picture pane, which shows the cache battery.
    std::vector<int> StatusIndicators() const override;
    std::unique_ptr<kxwin::CIconStatusBar> MakeStatusBar() override;
    // The program offers no cabinet view: only "Grid.def" is looked for; the physical view
    // file stays empty and the grid view is shown.
    bool UseDefaultViewFiles(const std::string& folder) override;
};

class CKxb59App : public kxm59::CKxm59App {
public:
    CKxb59App();

protected:
    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override;
    std::unique_ptr<platform::ui::View> MakeView() override;
};

}  // namespace kxb59
