// The older generation's configuration commands (Storage > Controller Configuration): save
// the model to a "*.cfg" file in the generation's file order, open one for viewing ("Tessaly
// for FILE <path>"), and load one onto the subsystem: modify access, the "Load Configuration"
// choice, the file chosen, the configuration lock, the file judged whole before anything is
// sent, then the replay (the controllers' host-port settings, "run config", the devices, the
// storage sets in two passes, the units) and a rescan. The main frame owns the window title
// and the offline flag; the choice's dialog comes from RestoreConfiguration
// (classic_load_config_dlg.h), so this class needs the engine only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/effects.h"
#include "window/command/cli_command.h"
#include "window/command/command_context.h"
#include "window/session/subsystem_session.h"

namespace classic {

class CConfigurationCommands {
public:
    static constexpr std::string_view kInvalidPassword = "Invalid Password.";

    CConfigurationCommands(kxwin::CCommandContext& frame, kxwin::CSubsystemSession& session,
                           platform::ui::Window* owner = nullptr)
        : m_frame(frame), m_session(session), m_owner(owner) {}
    virtual ~CConfigurationCommands() = default;

    // The units' partition numbers brought up to date, then the model written to the file the
    // user chooses; false when cancelled or not written (shown).
    bool Save();
    // The chosen file's records replace the model's; the window title the frame takes
    // ("Tessaly for FILE <path>"), or nothing when cancelled or refused (shown).
    std::optional<std::string> Open();

    // What a load came to.
    enum class LoadEnd {
        NotStarted,  // refused access, cancelled, refused lock, refused file: nothing sent
        Stopped,     // the controller settings or "run config" failed (shown); rescanned
        Replayed,    // every step ran (refusals of single sets and units shown); rescanned
    };
    // `loadOnly`: the "Load configuration only" choice; otherwise the sets (and the devices'
    // partitions) are initialised and partitioned again.
    LoadEnd Load(bool loadOnly);
    // The same with the choice asked once modify access is granted (true: load only);
    // nothing chosen ends the command.
    LoadEnd Load(const std::function<std::optional<bool>()>& chooseLoadOnly);

protected:
    // The file's controller settings through the generation's host-port chain, with the
    // autospare of the file's failed set; -1 ends the replay. The composer runs it when it is
    // the generation's own, else one made over the same frame does.
    virtual int ApplyControllerSettings(kxwin::CCliCommand& composer, kxwin::CSubsystemModel& fileModel);

private:
    kxwin::CCommandContext& m_frame;
    kxwin::CSubsystemSession& m_session;
    platform::ui::Window* m_owner;
};

}  // namespace classic
