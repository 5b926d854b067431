// A window program in miniature for the automation tests: an OLE server whose document takes
// SetupCommunications (dispatch id 1: it stores the title and posts WM_USER+1 to the frame) and
// Pid (2), Visible (3), Close (4, as the user closes its window) and InPlace (5: whether its
// in-place frame shows); the frame, on WM_USER+1, reports to the manager object "Zelt.MGR.1" as the window
// programs do. Started with -Embedding it waits for its client; its frame's end ends it.
#include <unistd.h>

#include "platform/base/exit.h"
#include "platform/ole/remote.h"
#include "platform/ole/running_objects.h"
#include "platform/ole/server_document.h"
#include "platform/ui/app.h"
#include "platform/ui/resources.h"

namespace ole = platform::ole;
namespace ui = platform::ui;

namespace {
constexpr const char* kClsid = "{6A1F0C52-3B7D-4E21-9A0C-55D1C0DE0010}";

class Frame : public ui::FrameWindow {
public:
    Frame() { onMessage(ui::WM_USER + 1, &Frame::OnSetupCommunications); }
    std::string title;

private:
    ui::LParam OnSetupCommunications(ui::WParam, ui::LParam) {
        setText(title);
        std::shared_ptr<ole::Dispatch> mgr;
        if (ole::failed(ole::getActiveObjectByProgId("Zelt.MGR.1", mgr))) return 0;
        std::string host = "srv1", subsystem = "lab", word = "10000001000";
        ole::DispatchDriver(mgr).call(1, {ole::Variant::byRef(&host), ole::Variant::byRef(&subsystem),
                                          ole::Variant::byRef(&word)});
        return 0;
    }
    void OnDestroy() override { platform::exitProcess(0); }
};

class Doc : public ole::ServerDocument {
public:
    Doc() {
        dispatchMap()
            .method(1, "SetupCommunications", {ole::Variant::Type::Long, ole::Variant::Type::Text},
                    [this](const ole::Args& a) {
                        auto* f = dynamic_cast<Frame*>(ui::Application::current()->mainFrame());
                        if (f) {
                            f->title = a.text(1);
                            f->postMessage(ui::WM_USER + 1, 0, 0);
                        }
                        return ole::Variant(1);
                    })
            .method(2, "Pid", {}, [](const ole::Args&) { return ole::Variant(static_cast<std::int32_t>(getpid())); })
            // Whether the frame shows, and its closing by the user.
            .method(3, "Visible", {},
                    [](const ole::Args&) {
                        ui::FrameWindow* f = ui::Application::current()->mainFrame();
                        return ole::Variant::ofBool(f && f->isVisible());
                    })
            .method(4, "Close", {},
                    [](const ole::Args&) {
                        if (ui::FrameWindow* f = ui::Application::current()->mainFrame())
                            f->postMessage(ui::WM_CLOSE, 0, 0);
                        return ole::Variant(1);
                    })
            .method(5, "InPlace", {}, [this](const ole::Args&) {
                return ole::Variant::ofBool(IsInPlaceActive() && inPlaceFrame()->isVisible());
            });
    }
};

class App : public ui::Application {
public:
    App() : Application("Server") {}
    bool InitInstance() override {
        ui::Resources::addString(128, "Applet\n\nApplet\n\n\nTest.Server.1\nTest Server");
        if (!ole::initialize()) return false;
        auto t = std::make_unique<ui::DocTemplate>(
            128, [] { return std::make_unique<Doc>(); }, [] { return std::make_unique<Frame>(); },
            [] { return std::make_unique<ui::View>(); });
        server.ConnectTemplate(kClsid, t.get(), true);
        AddDocTemplate(std::move(t));
        const ui::CommandLineInfo info = ParseCommandLine();
        if (info.runEmbedded || info.runAutomated) return server.RegisterAll();
        server.UpdateRegistry();
        return false;
    }
    ole::TemplateServer server;
};
}  // namespace

int main(int argc, char** argv) {
    App app;
    return ui::runApplication(app, argc, argv);
}
