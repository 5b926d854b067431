/*
 * Plugs the terminal's own document, frames, view and resources into the shared applet shell.
 * Constructing the application registers the menus, dialogs, accelerators and strings, and the
 * factory methods hand over the objects that use them. Commands that need the connection look up
 * the main frame when they run, so the document and the in-place frame hold no pointer to it.
 */
#include "cliterm/quenwick_app.h"

#include "cliterm/quenwick_dialogs.h"
#include "cliterm/quenwick_firmware.h"
#include "cliterm/quenwick_frame.h"
#include "cliterm/quenwick_ids.h"
#include "cliterm/quenwick_profile.h"
#include "cliterm/quenwick_session.h"
#include "cliterm/quenwick_view.h"
#include "platform/ui/resources.h"
#include "window/ui/applet_resources.h"

namespace quenwick {

namespace ui = platform::ui;
using ui::Menu;
using ui::Resources;

// True means only that the call was taken: it is also returned when there is no main frame, and
// OpenConnection's outcome is not passed on.
bool CAppletDoc::SetupCommunications(long connectionType, const std::string& connectionName,
                                     const std::string& subsystemName, const std::string& windowTitle,
                                     const std::string& viewFiles, const std::string& serialSpeed, long number7,
                                     long number8, long number9, long viewFlags) {
    if (CMainFrame* frame = CMainFrame::Get())
        frame->OpenConnection(connectionType, connectionName, subsystemName, windowTitle, viewFiles, serialSpeed,
                              number7, number8, number9, viewFlags);
    return true;
}

// The command stays enabled even without a connection; whether one exists is decided when it is
// chosen.
CInPlaceFrame::CInPlaceFrame() {
    onCommand(ID_UPDATE_FIRMWARE, &CInPlaceFrame::OnUpdateFirmware);
    onUpdateCommand(ID_UPDATE_FIRMWARE, [](ui::CommandUpdate& u) { u.enable(true); });
}

// The update dialog is modal and works on this session by reference, so the session must outlive
// the call.
void CInPlaceFrame::OnUpdateFirmware() {
    if (CMainFrame* frame = CMainFrame::Get())
        if (CSubsystemSession* session = frame->Session()) RunFirmwareUpdate(*session, this);
}

// Called here because a virtual call made in the base constructor would not reach this class's
// override. By now the base holds the profile, which the registration reads.
CAppletApp::CAppletApp() : kxwin::CAppletApp(quenwickProfile()) {
    RegisterResources();
    onCommand(ID_GLOSSARY, [this] { OnGlossary(); });
}

// Unqualified names are the terminal's classes and kxwin:: ones their bases; dropping or adding
// the qualifier changes which object the shell gets.
std::unique_ptr<kxwin::CAppletDoc> CAppletApp::MakeDocument() { return std::make_unique<CAppletDoc>(); }
std::unique_ptr<kxwin::CMainFrame> CAppletApp::MakeMainFrame() { return std::make_unique<CMainFrame>(); }
std::unique_ptr<ui::View> CAppletApp::MakeView() { return std::make_unique<CAppletView>(); }
std::unique_ptr<kxwin::CInPlaceFrame> CAppletApp::MakeInPlaceFrame() { return std::make_unique<CInPlaceFrame>(); }

namespace {

ui::Rect r(int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); }

// File (stand-alone and embedded), View with Clear Screen, Help.
Menu menuOf(bool withFile, bool withNew) {
    // withNew counts only together with withFile. The stand-alone menu has New and Exit, the
    // embedded one Exit alone, and the in-place one no File menu, while View and Help are in all
    // three.
    Menu bar;
    if (withFile) {
        Menu& file = bar.popup("&File");
        if (withNew) {
            file.item(ui::ID_FILE_NEW, "&New\tCtrl+N");
            file.separator();
        }
        file.item(ui::ID_APP_EXIT, "E&xit");
    }
    Menu& view = bar.popup("&View");
    view.item(ui::ID_VIEW_TOOLBAR, "&Toolbar", true);
    view.item(ID_CLEAR_SCREEN, "&Clear Screen");
    Menu& help = bar.popup("&Help");
    help.item(ui::ID_HELP_FINDER, "&Help Topics");
    help.item(ID_GLOSSARY, "&Glossary");
    help.separator();
    help.item(ui::ID_APP_ABOUT, "&About Quenwick...");
    return bar;
}

}  // namespace

void CAppletApp::RegisterResources() {
    kxwin::registerSharedResources(Profile());
    registerConnectionDialogs();
    CCodeLoadDlg::RegisterResources();
    {
        using namespace applet_form_ids;
        // The transcript starts at 30, where the command line ends (10 + 20), and reaches down to
        // 290 of the form's 300.
        ui::DialogTemplate t(kxwin::IDD_APPLET_FORM, "", r(0, 0, 400, 300));
        t.edit(IDC_COMMAND, r(7, 10, 380, 20));
        t.edit(IDC_TRANSCRIPT, r(7, 30, 380, 260), ui::kMultiLine);
        Resources::addDialog(std::move(t));
    }
    Resources::addMenu(kxwin::IDR_MAINFRAME, menuOf(true, true));
    Resources::addMenu(kxwin::IDR_SRVR_EMBEDDED, menuOf(true, false));
    Resources::addMenu(kxwin::IDR_SRVR_INPLACE, menuOf(false, false));
    Resources::addToolBar(kxwin::IDR_MAINFRAME, {ui::ID_FILE_NEW, 0, ID_CLEAR_SCREEN, 0, ui::ID_APP_ABOUT});
    Resources::addToolBar(kxwin::IDR_SRVR_INPLACE, {ID_CLEAR_SCREEN, 0, ui::ID_APP_ABOUT});
    // Enter in the form is its OK command, as the dialog manager hands it to a form view.
    Resources::addAccelerators(kxwin::IDR_MAINFRAME, {{"Ctrl+N", ui::ID_FILE_NEW},
                                                      {"Enter", ui::IDOK},
                                                      {"F1", ui::ID_HELP},
                                                      {"Shift+F1", ui::ID_CONTEXT_HELP}});
    // Esc is bound only here, where there is in-place editing to leave. Ctrl+N is missing from
    // this table and the embedded one, as their menus offer no New.
    Resources::addAccelerators(kxwin::IDR_SRVR_INPLACE,
                               {{"Esc", kxwin::ID_CANCEL_EDIT_SRVR}, {"Enter", ui::IDOK}, {"F1", ui::ID_HELP}});
    Resources::addAccelerators(kxwin::IDR_SRVR_EMBEDDED, {{"Enter", ui::IDOK}, {"F1", ui::ID_HELP}});
    Resources::addString(IDS_APP_TITLE, "Applet");
    Resources::addString(ID_CLEAR_SCREEN, "Clear screen buffer\nClear screen");
    Resources::addString(ID_GLOSSARY, "Open the glossary");
    // The fields are told apart by position, in the order of an MFC document template string, so
    // the empty ones must keep their line feeds: the program id is the sixth and the type name the
    // seventh.
    Resources::addString(kxwin::IDR_MAINFRAME, "Quenwick\n\nApplet\n\n\n" + Profile().progId + "\n" + Profile().typeName);
}

}  // namespace quenwick
