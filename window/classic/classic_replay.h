// The older generation's composer as a configuration load replays a saved file: a saved
// stripeset is added under its own type word, and a unit goes back with the maximum cached
// transfer of its record ("max="), its partition number from the file and, for family "48",
// its access ID; the devices' partitions are made again only when the file is loaded without
// initializing. The storage sets' two passes, the "init ... NOSAVE_CONFIGURATION" commands
// and the partition numbers are the shared composer's.
//
// The generation's full composer (wizard steps, deletions, controller chain) derives from
// this class, so that the load and every other command share one composer.
#pragma once

#include <string>

#include "window/command/cli_command.h"

namespace classic {

class CReplayCommand : public kxwin::CCliCommand {
public:
    using kxwin::CCliCommand::CCliCommand;

protected:
    std::string BuildSetCommandFromRecord(const kxwin::CStorageSetRecord& set) const override;
    // `containerType` is the family of the file's "this" controller here.
    std::string BuildUnitCommandFromFileRecord(const kxwin::CUnitRecord& unit,
                                               const std::string& family) const override;
    std::string RecreatedUnitArgument(const kxwin::CSubsystemModel& fileModel,
                                      const std::string& containerType) const override;
};

}  // namespace classic
