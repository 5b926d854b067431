// Storage > Controller Configuration: save the subsystem's configuration to a "*.cfg" file,
// open one for viewing, and load one onto the subsystem through the command composer.
#include <memory>

#include "platform/ui/effects.h"
#include "window/command/cli_command.h"
#include "window/command/config_file_steps.h"
#include "window/model/config_file.h"
#include "window/ui/applet_app.h"
#include "window/ui/load_config_dlg.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {

// Shared by the commands that need a plain warning; the owner window keeps the box in front of the
// frame it belongs to.
void warn(ui::Window* owner, const std::string& text, const std::string& title) {
    ui::messageBox(owner, text, title, ui::MB_OK | ui::MB_ICONWARNING);
}

}  // namespace

void CMainFrame::OnConfigurationSave() {
    if (!m_session) return;
    (void)SaveConfiguration(this, GetHelper(), Profile().fields.unitName, m_session->GetModel());
}

// The file's records go into the live session's model, so they take the place of scanned data
// there until a later scan. Cancelling or failing in ChooseConfiguration returns before the model
// is touched.
void CMainFrame::OnConfigurationOpen() {
    if (!m_session) return;
    auto chosen = ChooseConfiguration(this, *Profile().layouts, Profile().configOpenFailure, false);
    if (!chosen) return;
    // The chosen model is moved from here, so afterwards only chosen->path may be used.
    CConfigFile::TakeFileRecords(m_session->GetModel(), std::move(chosen->model));
    ShowFileConfiguration(ConfigFileWindowTitle(Profile(), chosen->path));
}

void CMainFrame::ShowFileConfiguration(const std::string& title) {
    if (!m_session) return;
    m_offline = 1;
    CSubsystemModel& model = m_session->GetModel();
    setText(title);
    auto updater = MakeViewUpdater();
    // Without a running app object the updater keeps the view file it was made with.
    if (CAppletApp* a = CAppletApp::Get())
        updater->SetViewFile(a->IsPhysicalViewSelected() ? a->m_physicalViewFile : a->m_gridViewFile);
    updater->FillPhysicalView(&model);
    updater->FillVirtualDiskList(&model);
}

void CMainFrame::OnConfigurationLoad() {
    if (!m_session) return;
    if (m_session->EnsureModifyAccess() != 0) {
        warn(this, "Invalid Password.", Profile().appTitle);
        return;
    }
    CLoadConfigDlg choice(this);
    if (choice.DoModal() != ui::IDOK) return;
    // RestoreDevices and RestoreStorageSets receive this flag; RestoreUnits does not depend on it.
    const int initialize = choice.m_loadOnly ? 0 : 1;
    // The whole file is read and judged before the lock is taken and anything is sent. An
    // empty file ends the load without a word.
    auto chosen = ChooseConfiguration(this, *Profile().layouts, ConfigOpenFailureBox{}, true);
    if (!chosen) return;
    CSubsystemModel& fileModel = chosen->model;
    if (auto bad = CCliCommand::FindUnsafeValue(fileModel)) {
        CCliCommand::ShowUnsafeValue(*bad, kConfigWrongTypeTitle);
        return;
    }
    {
        // The braces bound the lock's lifetime: it is released before Scan runs below. A lock that
        // could not be taken ends the command with nothing sent.
        CSubsystemSession::ConfigLock lock(*m_session);
        if (!lock) return;
        std::unique_ptr<CCliCommand> composer = MakeComposer();
        const std::string autospare = GetHelper().GetFailedsetAutospare(fileModel);
        // These are borrowed pointers into the file's model, null for a controller the file lacks,
        // so chosen must outlive the composer's use of them.
        const CCliCommand::ControllerRecords controllers = {
            fileModel.controllers[0] ? &*fileModel.controllers[0] : nullptr,
            fileModel.controllers[1] ? &*fileModel.controllers[1] : nullptr};
        // Order matters, and -1 stops the chain: failed controller settings skip the devices, and
        // failed devices skip the storage sets and units that follow them.
        if (composer->ApplyControllerSettings(controllers, autospare, nullptr) != -1 &&
            composer->RestoreDevices(fileModel, initialize) != -1) {
            composer->RestoreStorageSets(fileModel, initialize);
            composer->RestoreUnits(fileModel);
        }
    }
    // The scan follows even a chain that stopped early, so the views show what the subsystem now
    // holds rather than what the file asked for. A null model leaves title and views as they were.
    CSubsystemModel* model = m_session->Scan();
    if (!model) return;
    setText(LiveWindowTitle());
    RepaintViews(*model);
}

// Serial and SCSI connections are titled by connection name, the others by host and subsystem
// name.
std::string CMainFrame::LiveWindowTitle() const {
    if (m_connectionType == ConnectionType::Serial || m_connectionType == ConnectionType::Scsi)
        return TitleFor(m_connectionType, m_connectionName, m_serialSpeed);
    return TitleFor(m_connectionType, m_titleHostName, m_subsystemName);
}

}  // namespace kxwin
