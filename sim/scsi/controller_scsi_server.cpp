/*
 * Puts the front's port behind a Unix socket and enters that socket in the SCSI device map.
 * start() serves the socket before registering it, and stop() undoes the two in the opposite
 * order. registered_ records whether a map entry exists, and commandLunName() builds on the port
 * number that registration left in reg_.
 */
#include "sim/scsi/controller_scsi_server.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/base/paths.h"
#include "platform/base/system_error.h"

namespace sim::scsi {

ControllerScsiServer::ControllerScsiServer(std::shared_ptr<ControllerScsiFront> front)
    : front_(front), server_(front->port()) {}

ControllerScsiServer::~ControllerScsiServer() { stop(); }

int ControllerScsiServer::start(std::string socketPath) {
    if (registered_) return 0;
    if (socketPath.empty()) {
        // The process id keeps the paths of two processes apart, the counter those of several
        // servers in one process.
        static std::atomic<int> serial{0};
        socketPath = platform::joinPath(platform::runtimeFolder(),
                                        "kxsim-" + std::to_string(getpid()) + "-" +
                                            std::to_string(++serial) + ".scsi");
    }
    if (int e = server_.start(socketPath); e != 0) return e;
    std::vector<platform::ScsiNameRequest> names;
    for (const auto& l : front_->luns())
        if (!l.commandLun) names.push_back({l.at, true, true});
    auto reg = platform::registerScsiSocketPort(socketPath, names);
    if (!reg) {
        server_.stop();
        return platform::kErrorAccessDenied;
    }
    reg_ = *reg;
    registered_ = true;
    return 0;
}

// A repeated call, such as the destructor's after an explicit stop(), skips the unregistering.
void ControllerScsiServer::stop() {
    if (registered_) platform::unregisterScsiPort(reg_.port, server_.socketPath());
    registered_ = false;
    server_.stop();
}

std::string ControllerScsiServer::commandLunName(int controller) const {
    for (const auto& l : front_->luns()) {
        if (!l.commandLun || l.controller != controller) continue;
        char b[64];
        std::snprintf(b, sizeof b, "BLN%d:%02d:%02d:%02d", reg_.port, l.at.path, l.at.target,
                      l.at.lun);
        return b;
    }
    return {};
}

}  // namespace sim::scsi
