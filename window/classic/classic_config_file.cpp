/*
 * Saves the model to a configuration file, shows a file in place of the live model, and replays a
 * file onto the subsystem. Opening a file only swaps the model's records, while loading sends
 * commands and leaves the file's records in a model of their own. A load passes through access,
 * choice, file, lock and checks in that order, and an end at any of these sends nothing. After the
 * replay the session is scanned, so the model follows the controllers and not the file.
 */
#include "window/classic/classic_config_file.h"

#include "platform/ui/effects.h"
#include "window/classic/classic_command.h"
#include "window/command/config_file_steps.h"
#include "window/command/subsystem_helper.h"
#include "window/model/config_file.h"

namespace classic {

namespace ui = platform::ui;

bool CConfigurationCommands::Save() {
    return kxwin::SaveConfiguration(m_owner, m_frame.GetHelper(), m_frame.Profile().fields.unitName,
                                    m_session.GetModel());
}

std::optional<std::string> CConfigurationCommands::Open() {
    auto chosen = kxwin::ChooseConfiguration(m_owner, *m_frame.Profile().layouts, {}, false);
    if (!chosen) return std::nullopt;
    // Only the model is moved out of the choice; its path is still intact for the title below.
    kxwin::CConfigFile::TakeFileRecords(m_session.GetModel(), std::move(chosen->model));
    return kxwin::ConfigFileWindowTitle(m_frame.Profile(), chosen->path);
}

int CConfigurationCommands::ApplyControllerSettings(kxwin::CCliCommand& composer, kxwin::CSubsystemModel& fileModel) {
    auto* chain = dynamic_cast<CHostPortCommands*>(&composer);
    std::unique_ptr<CHostPortCommands> own;
    if (!chain) {
        own = std::make_unique<CHostPortCommands>(m_frame);
        chain = own.get();
    }
    const std::string autospare = m_frame.GetHelper().GetFailedsetAutospare(fileModel);
    // The entries point into the file's model, or are null for a controller it lacks. The chain
    // may write to them, so the model has to outlive the call and can come back changed.
    const kxwin::CCliCommand::ControllerRecords records = {
        fileModel.controllers[0] ? &*fileModel.controllers[0] : nullptr,
        fileModel.controllers[1] ? &*fileModel.controllers[1] : nullptr};
    return chain->ApplyControllerSettings(records, autospare, nullptr);
}

CConfigurationCommands::LoadEnd CConfigurationCommands::Load(bool loadOnly) {
    return Load([loadOnly]() -> std::optional<bool> { return loadOnly; });
}

CConfigurationCommands::LoadEnd CConfigurationCommands::Load(const std::function<std::optional<bool>()>& chooseLoadOnly) {
    // Asked also while a file is shown for viewing: the load changes the live subsystem.
    if (m_session.EnsureModifyAccess() != 0) {
        ui::messageBox(m_owner, std::string(kInvalidPassword), m_frame.Profile().appTitle,
                       ui::MB_OK | ui::MB_ICONWARNING);
        return LoadEnd::NotStarted;
    }
    const std::optional<bool> choice = chooseLoadOnly();
    if (!choice) return LoadEnd::NotStarted;
    const bool loadOnly = *choice;
    auto path = kxwin::ChooseConfigFile(true, m_owner);
    if (!path) return LoadEnd::NotStarted;
    LoadEnd end = LoadEnd::Stopped;
    {
        // The braces end the lock before the scan below, and each early return inside them
        // releases it too.
        kxwin::CSubsystemSession::ConfigLock lock(m_session);
        if (!lock) return LoadEnd::NotStarted;
        // The whole file is read and judged before the first command: a file cut short, one
        // that promises more records than it holds, or a value that would change a command
        // sends nothing (the lock goes back on the way out).
        auto text = kxwin::ReadConfigFileText(m_owner, *path);
        if (!text) return LoadEnd::NotStarted;
        auto fileModel = kxwin::ReadConfiguration(m_owner, *path, *text, *m_frame.Profile().layouts);
        if (!fileModel) return LoadEnd::NotStarted;
        if (auto bad = kxwin::CCliCommand::FindUnsafeValue(*fileModel)) {
            kxwin::CCliCommand::ShowUnsafeValue(*bad, kxwin::kConfigWrongTypeTitle);
            return LoadEnd::NotStarted;
        }
        const int initialize = loadOnly ? 0 : 1;
        std::unique_ptr<kxwin::CCliCommand> composer = m_frame.MakeComposer();
        // The && keeps the devices from being touched once the settings gave -1, and either
        // failure skips sets and units. Units come last because they are built on the sets; the
        // results of these last two steps do not change the outcome.
        if (ApplyControllerSettings(*composer, *fileModel) != -1 &&
            composer->RestoreDevices(*fileModel, initialize) != -1) {
            composer->RestoreStorageSets(*fileModel, initialize);
            composer->RestoreUnits(*fileModel);
            end = LoadEnd::Replayed;
        }
    }
    (void)m_session.Scan();
    return end;
}

}  // namespace classic
