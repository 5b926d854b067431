// Kxr38Window's command composer: the reference composer, but a unit recreated from a
// configuration file on firmware above V85 gets its transfer switches in upper case.
#pragma once

#include <string>

#include "window/command/cli_command.h"

namespace kxr38 {

class CCliCommand : public kxwin::CCliCommand {
public:
    using kxwin::CCliCommand::CCliCommand;

protected:
    // Above "V85": " writeback_cache  MAX_READ_CACHED_TRANSFER_SIZE=<read>
    // MAX_WRITE_CACHED_TRANSFER_SIZE=<write>" (or "nowriteback_cache"), two blanks after the
    // keyword; at "V85" and below the reference's " max=" form.
    std::string FileUnitCacheSwitches(const kxwin::CUnitRecord& unit) const override;
};

}  // namespace kxr38
