/*
 * Turns a loaded file into one controller-settings call, with this controller's record first and
 * the autospare worked out from the file's model.
 */
#include "window/kxm/kxm_config_file.h"

#include "window/command/subsystem_helper.h"

namespace kxm {

int CConfigurationCommands::ApplyControllerSettings(kxwin::CCliCommand& composer, kxwin::CSubsystemModel& fileModel) {
    return composer.ApplyControllerSettings({fileModel.ThisController(), fileModel.OtherController()},
                                            m_frame.GetHelper().GetFailedsetAutospare(fileModel), nullptr);
}

}  // namespace kxm
