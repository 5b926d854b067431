/*
 * Adds the node ID and host path commands to the older generation's composer and fixes the order
 * in which a controller's changes are sent.
 */
#include "window/kxn/kxn_command.h"

#include "window/classic/classic_tables.h"

namespace kxn {

namespace shared = kxwin::keys;

int CHostPortCommands::SetHostId(const ControllerRecords& records) {
    return SetPair(records, {shared::kNodeNameWord5, "id=", {}, true, true, "id ="});
}

// The two flags that are true for the node ID are false here, and no separate spelling is given
// for the other controller.
int CHostPortCommands::SetHostPath(const ControllerRecords& records) {
    return SetPair(records, {shared::kHostPath, "path", "nopath", false, false});
}

bool CHostPortCommands::RunSetters(const ControllerRecords& records, const std::string& autospare, ChainRun& run) {
    // The first record is dereferenced at once and must exist; the second is passed on as a
    // pointer.
    kxwin::CControllerRecord& self = *records[0];
    const kxwin::CControllerRecord* other = records[1];
    // Each setter is called only when the chain reaches it: the first run() that gives false ends
    // the chain, and the later commands are never built.
    return run(SetAutospare(autospare)) && run(SetHostId(records)) && run(SetCacheUps(self, other)) &&
           run(SetControllerTime(self.Get("Controller_Time"))) && run(SetMaximumHosts(self)) &&
           run(SetBrtpAllocationClass(self)) && run(SetQvtpAllocationClass(self)) && run(SetHostPath(records)) &&
           run(SetScsNodeName(records)) && run(SetCachePolicy(self)) && run(SetCacheFlushTimer(self, other));
}

}  // namespace kxn
