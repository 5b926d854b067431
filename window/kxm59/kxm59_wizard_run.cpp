// "&Add Virtual Disk..." of Kxm59Window: the configuration lock is held from before the
// wizard opens until after its result has been sent, whatever the way out.
#include "platform/ui/effects.h"
#include "window/command/cli_command.h"
#include "window/kxm59/kxm59_openers.h"
#include "window/kxm59/kxm59_wizard.h"
#include "window/ui/applet_process.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxm59 {

namespace ui = platform::ui;

namespace {
// Request errors at or above this number are Windows Sockets errors: the agent is gone.
constexpr int kSocketErrorBase = 10000;
}  // namespace

// Links the options and confirm pages both ways, then runs the five pages as one modal wizard. The
// three pages passed in belong to the caller and the two built here outlive DoModal, so the page
// pointers given to the sheet hold for the whole run.
bool RunAvdWizard(kxwin::CAvdSelectDevices& devices, CAvdFamilyOptions& options, CAvdFamilyConfirm& confirm) {
    options.HandsOnTo(confirm);
    confirm.TakesFrom(options);
    kxwin::CAddVirtualDiskSheet sheet("Add Virtual Disk");
    kxwin::CAvdRaidLevel raidLevel;
    CAvdCapacity capacity;
    // The pages have different types, so the list is spelled out as base pointers; its order is
    // the order in which they are added.
    for (ui::PropertyPage* page :
         std::initializer_list<ui::PropertyPage*>{&raidLevel, &devices, &capacity, &options, &confirm})
        sheet.AddPage(page);
    sheet.SetWizardMode();
    // Whatever ends the sheet other than Finish counts as giving up, and the caller then sends
    // nothing.
    return sheet.DoModal() == ui::ID_WIZFINISH;
}

bool CAppletHelper::RunWizard() { return RunAvdWizardOf<CAvdSelectDevices, CAvdOptions, CAvdConfirm>(); }

// The wizard goes in as a callback because it may start only once the lock is held and the pending
// records have been emptied.
void CAppletHelper::AddVirtualDisk() {
    RunAddVirtualDisk(*this, [this] { return RunWizard(); }, AvdRunStart::EmptyRecords);
}

// Gives an empty string when the pending unit has a container name, which lets the run go on;
// otherwise gives the text to show the user.
std::string AvdUnnamedSetRefusal(kxwin::CSubsystemHelper& helper) {
    if (!helper.PendingUnit().Get("Unit_Name_Start").empty()) return {};
    const std::string& type = helper.PendingStorageSet().Get("Set_Type");
    for (int level = kxwin::kRaid0; level < kxwin::kJbod; ++level) {
        if (kxwin::AvdSetKeyword(level) != type) continue;
        const std::string prefix = kxwin::AvdGroupPrefix(level);
        bool allTaken = true;
        // Stops at the first number FindSet does not know (a negative result). With 0 and 1 taken
        // and 2 free, three look-ups leave allTaken false, so missing names are not the cause and
        // the general text below is used.
        for (int i = 0; i < 1000 && allTaken; ++i) allTaken = helper.FindSet(prefix + std::to_string(i)) >= 0;
        if (allTaken)
            return "No name is left for the new device group: " + prefix + "0 to " + prefix +
                   "999 are all taken. Nothing was sent to the subsystem.";
    }
    return "The new virtual disk has no device group or device to go on. Nothing was sent to the subsystem.";
}

void RunAddVirtualDisk(kxwin::CSubsystemHelper& helper, const std::function<bool()>& wizard, AvdRunStart start) {
    kxwin::CMainFrame* frame = kxwin::CMainFrame::Get();
    if (!frame || frame->IsOffline() || !frame->m_session) return;
    kxwin::CSubsystemSession& session = *frame->m_session;
    if (session.EnsureModifyAccess() != 0) return;
    // Taken only after modify access is granted. It is declared before the composer, updater and
    // status window, so it is released after them, and the closing rescan and repaint still run
    // under it.
    kxwin::CSubsystemSession::ConfigLock lock(session);
    if (!lock) return;

    // With another start value the pending records stay as the caller prepared them.
    if (start == AvdRunStart::EmptyRecords) {
        const kxwin::ModelLayouts& layouts = *helper.Profile().layouts;
        helper.ReplacePendingStorageSet(kxwin::CStorageSetRecord(*layouts.storageSet));
        helper.ReplacePendingUnit(kxwin::CUnitRecord(*layouts.unit));
    }
    if (!wizard()) return;
    // Without a container the set command would go out nameless and name the set after its
    // first member, and the unit would go on nothing.
    if (const std::string refusal = AvdUnnamedSetRefusal(helper); !refusal.empty()) {
        ui::messageBox(frame, refusal, std::string(kxwin::CCliCommand::kTitleAddVirtualDisk),
                       ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }

    std::unique_ptr<kxwin::CCliCommand> command = frame->MakeComposer();
    std::unique_ptr<kxwin::CViewUpdater> updater = frame->MakeViewUpdater();
    kxwin::CSubsystemModel* model = &session.GetModel();
    frame->updateWindow();
    std::unique_ptr<kxwin::CStatusDisplay> status = frame->OpenStatusWindow();
    if (status) {
        status->SetTitle("Please wait...");
        status->SetStatus("Configuring Subsystem");
    }
    kxwin::CStorageSetRecord& set = helper.PendingStorageSet();
    bool done = command->AddStorageSet(set, helper.InitializeSwitches(), 1) != 0;
    // The unit is built on the set, so it is sent only if the set command succeeded (nonzero).
    if (done) done = command->AddUnit(helper.PendingUnit(), set.Get("Set_Type")) != 0;
    std::string error;
    // A failure numbered below 10000 does not return here: it goes on to the rescan, so the views
    // also show a set that was made before its unit failed.
    if (!done && session.GetErrorText(error) >= kSocketErrorBase) {
        frame->DestroyMainWindow();
        kxwin::endProgram(kxwin::kExitError);
        return;
    }
    // A null scan result keeps the model fetched before the commands, so the updater still has one
    // to draw.
    if (kxwin::CSubsystemModel* scanned = session.Scan()) model = scanned;
    updater->UpdateViews(model);
}

}  // namespace kxm59
