// Serves the SCSI front of an emulated controller pair to other processes: its port on a
// Unix socket in the runtime folder, entered in the SCSI device map with names for the
// unit LUNs ("PhysicalDriveN" and a drive letter each), removed again by stop().
#pragma once
#include <memory>
#include <string>

#include "platform/scsi/scsi_registry.h"
#include "platform/scsi/scsi_socket.h"
#include "sim/scsi/controller_scsi_front.h"

namespace sim::scsi {

class ControllerScsiServer {
public:
    explicit ControllerScsiServer(std::shared_ptr<ControllerScsiFront> front);
    ~ControllerScsiServer();

    // 0 or a system error number. An empty path picks "<runtime>/kxsim-<pid>-<n>.scsi".
    [[nodiscard]] int start(std::string socketPath = {});
    void stop();

    const std::string& socketPath() const { return server_.socketPath(); }
    // The port number and the names given out (valid after start).
    const platform::ScsiPortRegistration& registration() const { return reg_; }
    // "BLN<port>:<path>:<target>:<lun>" of a presented command LUN, the agent's name for it.
    std::string commandLunName(int controller) const;

private:
    std::shared_ptr<ControllerScsiFront> front_;
    platform::ScsiSocketServer server_;
    platform::ScsiPortRegistration reg_;
    bool registered_ = false;
};

}  // namespace sim::scsi
