// Quenwick's application object and OLE server document: the shared shell with the terminal's
// profile, resources, frame and view. Its document hands SetupCommunications straight to the
// main frame, which connects before the call returns; SetViewStatus does nothing.
#pragma once

#include <memory>
#include <string>

#include "window/ui/applet_app.h"
#include "window/ui/applet_doc.h"
#include "window/ui/inplace_frame.h"

namespace quenwick {

// While the terminal is active in place: the shared frame, and command 32803, which runs the
// firmware update over the main frame's connection (nothing while there is none).
class CInPlaceFrame : public kxwin::CInPlaceFrame {
public:
    CInPlaceFrame();
    void OnUpdateFirmware();
};

class CAppletDoc : public kxwin::CAppletDoc {
public:
    bool SetupCommunications(long connectionType, const std::string& connectionName,
                             const std::string& subsystemName, const std::string& windowTitle,
                             const std::string& viewFiles, const std::string& serialSpeed, long number7,
                             long number8, long number9, long viewFlags) override;
    bool SetViewStatus(const std::string&) override { return true; }
};

class CAppletApp : public kxwin::CAppletApp {
public:
    CAppletApp();

protected:
    void RegisterResources() override;
    std::unique_ptr<kxwin::CAppletDoc> MakeDocument() override;
    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override;
    std::unique_ptr<platform::ui::View> MakeView() override;
    std::unique_ptr<kxwin::CInPlaceFrame> MakeInPlaceFrame() override;
};

}  // namespace quenwick
