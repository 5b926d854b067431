// KxnWindow's command composer: the older generation's host-port composer for a controller
// with one host path and a KLDB node. Its chain runs autospare, node ID, cache UPS, time,
// maximum hosts, BRTP and QVTP classes, host path, node name, cache policy and flush timer,
// then the restart question; none of the QL or maximum-nodes setters.
#pragma once

#include "window/classic/classic_command.h"

namespace kxn {

class CHostPortCommands : public classic::CHostPortCommands {
public:
    using classic::CHostPortCommands::CHostPortCommands;

    // The KLDB node of each controller: "set this id=" and "set other id =" (its blank
    // kept); each needs a restart.
    virtual int SetHostId(const ControllerRecords& records);
    // "set this path" or "set this nopath", the same for other; no restart needed.
    virtual int SetHostPath(const ControllerRecords& records);

protected:
    bool RunSetters(const ControllerRecords& records, const std::string& autospare, ChainRun& run) override;
};

}  // namespace kxn
