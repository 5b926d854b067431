// Ports served to other processes: each adapter's port on a Unix socket of its own in the
// runtime folder, entered in the SCSI device map while it runs.
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

#include "platform/base/paths.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/scsi/scsi_socket.h"
#include "platform/scsiport/port_host.h"

namespace platform::scsiport {

namespace {

class SocketPublisher : public PortPublisher {
public:
    int publish(std::shared_ptr<ScsiPortBackend> backend) override {
        static std::atomic<int> serial{0};
        const std::string path = joinPath(runtimeFolder(), "scsiport-" + std::to_string(getpid()) + "-" +
                                                               std::to_string(++serial) + ".scsi");
        auto server = std::make_unique<ScsiSocketServer>(std::move(backend));
        if (server->start(path) != 0) return -1;
        auto reg = registerScsiSocketPort(path);
        if (!reg) return -1;
        std::lock_guard lk(m_);
        servers_[reg->port] = std::move(server);
        return reg->port;
    }
    void withdraw(int port) override {
        std::unique_ptr<ScsiSocketServer> server;
        {
            std::lock_guard lk(m_);
            auto it = servers_.find(port);
            if (it == servers_.end()) return;
            server = std::move(it->second);
            servers_.erase(it);
        }
        // Only our own entry: another server may hold the number by now.
        unregisterScsiPort(port, server->socketPath());
        server->stop();
    }

private:
    std::mutex m_;
    std::map<int, std::unique_ptr<ScsiSocketServer>> servers_;
};

}  // namespace

std::shared_ptr<PortPublisher> socketPortPublisher() { return std::make_shared<SocketPublisher>(); }

}  // namespace platform::scsiport
