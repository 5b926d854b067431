// KxmWindow's command composer: the older generation's (its Add Virtual Disk steps,
// deletions, virtual-disk apply, units made again and controller chain with the SCSI-ID
// question) with what the one-port KXM controllers take otherwise: the allocation class of
// this controller after the preferred IDs, 200-second restarts titled for the controller
// that restarts, a mirrored-cache change of family "48" after which the pair restarts itself
// (90 seconds), and a new unit's write-back switch only on a device group, a partition or a
// device that does not move between subsystems.
#pragma once

#include <string>
#include <string_view>

#include "window/classic/classic_command.h"

namespace kxm {

class CCliCommand : public classic::CCliCommand {
public:
    using classic::CCliCommand::CCliCommand;

    // "set this allocation_class=<value>": this controller only, no restart; 0 for an empty value.
    virtual int SetAllocationClass(const std::string& value);
    // "restart other" / "restart this", a 200-second countdown under "Restarting Other
    // CONTROLLER" / "Restarting This CONTROLLER", then "clear_errors cli".
    int RestartOther() override;
    int RestartThis() override;
    // A unit of the model added again on its whole container: 1, or 0 (not shown) when
    // the controller refused or did not answer.
    virtual int ReAddUnit(const kxwin::CUnitRecord& unit);
    // Kxm59Window's chunk-size change: the default's resend must be accepted.
    int InitializeChunksize(const std::string& set, const std::string& chunksize) override {
        return InitializeChunksizeOrDefault(set, chunksize, ResendJudged::Strictly);
    }

protected:
    int SetPortAllocationClass(const kxwin::CControllerRecord& self) override;
    // Through the agent a refused command comes back emptied, its text kept as the
    // connection's error: an empty answer is a refusal there (the controller answers with
    // its prompt at least).
    std::optional<std::string> RestartOtherRefusal(const std::optional<std::string>& reply) const override;
    int SendMirroredCacheChange(const std::string& command) override;
    std::string BuildAddUnitCommand(const kxwin::CUnitRecord& unit, const std::string& setType,
                                    bool& hostListFollows) const override;
    int ReAddWholeUnit(const kxwin::CUnitRecord& unit) override { return ReAddUnit(unit); }
    // The wizard's container takes the write-back switch.
    bool TakesWritebackSwitch(const std::string& container) const;
};

}  // namespace kxm
