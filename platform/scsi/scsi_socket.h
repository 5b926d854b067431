// A SCSI port served on a Unix socket, so that a program in one process reaches the units
// of an emulator in another. Each open handle is one connection.
//
// Frames: a 4-byte little-endian length of what follows, a type byte, the payload
// (integers little-endian):
//   1 open      u8 hasUnit, u8 path, u8 target, u8 lun
//     0x81      i32 systemError
//   2 execute   u8 path, u8 target, u8 lun, u8 cdbLength, cdb, u8 direction,
//               u32 dataInLength, u32 dataOutLength, dataOut, u16 senseLength, u32 timeoutMs
//     0x82      i32 systemError, u8 status, u32 bytesMoved, u16 senseCount, sense,
//               u32 dataCount, data
//   3 inquiry   (nothing)
//     0x83      i32 systemError, u16 busCount, per bus: u8 bus, u16 unitCount, per unit:
//               u8 path, u8 target, u8 lun, u8 claimed, u16 inquiryLength, inquiry
//   4 miniport  u8 path, u32 length, buffer (SRB_IO_CONTROL header and data)
//     0x84      i32 systemError, u32 length, buffer as the miniport left it
//   5 close     (nothing, no reply): the server closes the device; the next frame is "open"
// The first frame of a connection is "open"; a refused open ends the connection. Neither
// side waits for ever: a client's request and its reply share one deadline, and the server
// closes a connection whose client takes no reply within KX_WAIT_ScsiSocketReplyTaken.
#pragma once
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/scsi/scsi_device.h"

namespace platform {

class ScsiSocketBackend : public ScsiPortBackend {
public:
    // `keepConnections`: a closed handle's connection is kept for the next open on the socket
    // (a few per socket, for the whole process), so that a program that opens and closes a
    // device for every exchange does not make a connection each time.
    explicit ScsiSocketBackend(std::string socketPath, bool keepConnections = false)
        : path_(std::move(socketPath)), keepConnections_(keepConnections) {}
    ScsiOpenResult open(int port, const std::optional<ScsiUnit>& unit) override;
    const std::string& socketPath() const { return path_; }

private:
    std::string path_;
    bool keepConnections_;
};

// true when something accepts connections on the socket.
bool scsiSocketAnswers(const std::string& socketPath);

class ScsiSocketServer {
public:
    explicit ScsiSocketServer(std::shared_ptr<ScsiPortBackend> backend);
    ~ScsiSocketServer();
    ScsiSocketServer(const ScsiSocketServer&) = delete;
    ScsiSocketServer& operator=(const ScsiSocketServer&) = delete;

    // Listens on the path (a stale socket file there is replaced). 0 or a system error.
    int start(const std::string& socketPath);
    // Closes the socket and every connection, and waits for their threads.
    void stop();
    const std::string& socketPath() const { return path_; }

private:
    void acceptLoop();
    void serve(int fd);

    std::shared_ptr<ScsiPortBackend> backend_;
    std::string path_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex m_;
    struct Connection {
        int fd;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::list<Connection> connections_;
};

}  // namespace platform
