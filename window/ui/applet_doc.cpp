/*
 * Takes two automation calls from a controlling program: one stores the connection in the main
 * frame and posts it a message, the other refreshes the views. The document keeps none of the
 * values itself. Both calls return true, even when no frame or view exists to act on them.
 */
#include "window/ui/applet_doc.h"

#include "window/ui/applet_app.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_view.h"
#include "window/ui/main_frame.h"

namespace kxwin {

namespace ui = platform::ui;

namespace ole = platform::ole;

CAppletDoc::CAppletDoc() {
    using Type = ole::Variant::Type;
    // The type lists and the index reads in the lambdas must change together: for the first
    // method, arguments 0 and 6 to 9 are numbers, 1 to 5 texts.
    dispatchMap()
        .method(DISPID_SETUP_COMMUNICATIONS, "SetupCommunications",
                {Type::Long, Type::Text, Type::Text, Type::Text, Type::Text, Type::Text, Type::Long, Type::Long,
                 Type::Long, Type::Long},
                [this](const ole::Args& a) {
                    return ole::Variant::ofBool(SetupCommunications(a.num(0), a.text(1), a.text(2), a.text(3),
                                                                    a.text(4), a.text(5), a.num(6), a.num(7),
                                                                    a.num(8), a.num(9)));
                })
        .method(DISPID_SET_VIEW_STATUS, "SetViewStatus", {Type::Text},
                [this](const ole::Args& a) { return ole::Variant::ofBool(SetViewStatus(a.text(0))); });
}

CAppletDoc::~CAppletDoc() = default;

bool CAppletDoc::SetupCommunications(long connectionType, const std::string& connectionName,
                                     const std::string& subsystemName, const std::string& windowTitle,
                                     const std::string& viewFiles, const std::string& serialSpeed, long number7,
                                     long number8, long number9, long viewFlags) {
    CMainFrame* frame = CMainFrame::Get();
    if (frame) frame->m_windowTitle = windowTitle;
    if (frame) frame->m_connectionType = ConnectionTypeOf(connectionType);
    if (CAppletApp* app = CAppletApp::Get()) app->m_viewFlags = viewFlags;
    if (frame) {
        frame->m_connectionName = connectionName;
        frame->m_subsystemName = subsystemName;
        frame->m_viewFiles = viewFiles;
        frame->m_serialSpeed = serialSpeed;
        frame->m_number7 = number7;
        frame->m_number8 = number8;
        frame->m_number9 = number9;
        // Posted last and without arguments, so whatever handles it must read the fields stored
        // above; the automation call does not wait for it.
        frame->postMessage(CMainFrame::WM_SETUP_COMMUNICATIONS, 0, 0);
    }
    return true;
}

bool CAppletDoc::SetViewStatus(const std::string& status) {
    // "10000002" skips the rescan; "12" is too short and rescans. The length test must come first,
    // as it guards status[7].
    if (status.size() >= 8 && status[0] == '1' && status[7] == '2') return true;
    // Works on a copy of the list, so a Refresh that changes the document's list does not upset
    // the loop.
    for (ui::View* view : std::vector<ui::View*>(views())) {
        if (auto* applet = dynamic_cast<CAppletView*>(view)) applet->Refresh();
        view->updateWindow();
    }
    return true;
}

bool CAppletDoc::OnNewDocument() { return ServerDocument::OnNewDocument(); }

std::unique_ptr<ole::ServerItem> CAppletDoc::OnGetEmbeddedItem() { return std::make_unique<CAppletSrvrItem>(this); }

}  // namespace kxwin
