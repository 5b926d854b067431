// "&Add Virtual Disk...": the wizard, then its result as commands under the configuration
// lock, taken only after Finish, so a cancelled wizard leaves the agent's lock alone.
#include "window/command/cli_command.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/applet_helper.h"
#include "window/ui/applet_process.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {
// Request errors at or above this number are Windows Sockets errors: the agent is gone.
constexpr int kSocketErrorBase = 10000;
}  // namespace

// Returns silently when there is no main frame, when it is offline or when it has no session, and
// also when modify access is not granted. The wizard's result reaches the commands only through
// the pending set, the pending unit and the initialize switches.
void CAppletHelper::AddVirtualDisk() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || frame->IsOffline() || !frame->m_session) return;
    CSubsystemSession& session = *frame->m_session;
    if (session.EnsureModifyAccess() != 0) return;

    {
        CAddVirtualDiskSheet sheet("Add Virtual Disk");
        CAvdRaidLevel raidLevel;
        CAvdSelectDevices selectDevices;
        CAvdCapacity capacity;
        CAvdReferenceOptions options;
        CAvdReferenceConfirm confirm;
        // These links are plain pointers between locals of one block, so they hold for as long as
        // the sheet runs.
        selectDevices.GivesDefaultsTo(options);
        options.HandsOnTo(confirm);
        confirm.TakesFrom(options);
        CAvdWizMode mode;
        mode.m_subsystem = frame->m_subsystemName;
        // The order must match the kPage indexes: the sheet finds a page by position and casts it,
        // so a page in another place comes back as null and its texts are not handed on.
        for (ui::PropertyPage* page : std::initializer_list<ui::PropertyPage*>{&raidLevel, &selectDevices, &capacity,
                                                                               &options, &confirm})
            sheet.AddPage(page);
        sheet.SetWizardMode();
        // The pages end with this block, so the steps below cannot read them and rely on what
        // Finish wrote.
        if (sheet.DoModal() != ui::ID_WIZFINISH) return;
    }

    std::unique_ptr<CCliCommand> command = frame->MakeComposer();
    std::unique_ptr<CViewUpdater> updater = frame->MakeViewUpdater();
    session.GetModel();
    frame->updateWindow();
    std::unique_ptr<CStatusDisplay> status = frame->OpenStatusWindow();
    if (status) {
        status->SetTitle("Please wait...");
        status->SetStatus("Configuring Subsystem");
    }

    // Without the lock no command is sent.
    if (!CSubsystemSession::LockGranted(session.ObtainAgentConfigLock())) return;
    CStorageSetRecord& set = PendingStorageSet();
    // Copied before AddStorageSet receives the record by reference, so the unit gets the type that
    // was chosen whatever happens to the record.
    const std::string setType = set.Get("Set_Type");
    bool done = command->AddStorageSet(set, InitializeSwitches(), 1) != 0;
    // Nonzero means success for both calls, and the unit is tried only once its set exists.
    if (done) done = command->AddUnit(PendingUnit(), setType) != 0;
    if (!done) {
        std::string error;
        // A socket error such as 10054 ends the program with no rescan; a lower number falls
        // through to the normal release.
        if (session.GetErrorText(error) >= kSocketErrorBase) {
            session.ReleaseAgentConfigLock();
            frame->DestroyMainWindow();
            endProgram(kExitError);
            return;
        }
    }
    session.ReleaseAgentConfigLock();
    // Runs after a refused command too, so a set that was added before its unit failed still shows
    // up in the views.
    if (CSubsystemModel* model = session.Scan()) updater->UpdateViews(model);
}

}  // namespace kxwin
