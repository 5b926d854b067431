// KxmWindow's configuration commands: the older generation's save, open and load, whose load
// gives the file's controller records and its failed set's autospare to the composer's
// controller chain.
#pragma once

#include "window/classic/classic_config_file.h"

namespace kxm {

class CConfigurationCommands : public classic::CConfigurationCommands {
public:
    CConfigurationCommands(kxwin::CCommandContext& frame, kxwin::CSubsystemSession& session,
                           platform::ui::Window* owner = nullptr)
        : classic::CConfigurationCommands(frame, session, owner), m_frame(frame) {}

protected:
    int ApplyControllerSettings(kxwin::CCliCommand& composer, kxwin::CSubsystemModel& fileModel) override;

private:
    kxwin::CCommandContext& m_frame;
};

}  // namespace kxm
