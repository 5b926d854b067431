/*
 * Carries device opens and controls between processes over local sockets. A host listens, then
 * enters its socket in a map file; a client reads the map, connects and sends an open frame, and
 * after a success sends control frames on the same connection. Frames start with a letter for
 * their kind, followed by 32-bit numbers and raw bytes. The host runs controls on threads of their
 * own, while the client sends one at a time and waits for its reply. The end of the connection
 * closes the host's handle.
 */
#include "platform/kernel/device_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/local_channel.h"
#include "platform/base/named_mutex.h"
#include "platform/base/paths.h"
#include "platform/kernel/user_io.h"

namespace kernel {

namespace {

constexpr char kOpen = 'O';
constexpr char kOpenReply = 'o';
constexpr char kControl = 'C';
constexpr char kControlReply = 'c';
// 1 MiB. The client refuses longer buffers, and the host cuts the output length to this before it
// allocates.
constexpr std::uint32_t kMaxTransfer = 1u << 20;
const char* kMapMutex = "kx kernel device map";

// Low byte first whatever the machine: 0x0102 becomes 02 01 00 00. getU32 reads the same order.
void putU32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
// The caller must have checked that four bytes follow `at`. The cast to unsigned char keeps a byte
// such as 0x80 from being sign-extended over the higher ones.
std::uint32_t getU32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)])) << (8 * i);
    return v;
}

// A map that does not exist yet reads as an empty list.
std::vector<std::string> readMap() {
    std::vector<std::string> r;
    std::ifstream in(kernelDeviceMapPath());
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) r.push_back(line);
    return r;
}

// Readers take no lock, so the new map is written beside the old one and renamed over it: they see
// one or the other, not a half-written file. Writers hold kMapMutex, since they share the
// temporary name.
void writeMap(const std::vector<std::string>& paths) {
    const std::string file = kernelDeviceMapPath();
    const std::string temporary = file + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& p : paths) out << p << "\n";
    }
    std::rename(temporary.c_str(), file.c_str());
}

// Serves one connection until it ends or breaks the protocol: an empty frame, a second open after
// a successful one, a control before an open or one shorter than 9 bytes. A failed open leaves no
// handle, so the client may try another name on the same connection.
void serveConnection(platform::LocalConnection& c) {
    std::unique_ptr<UserHandle> handle;
    std::mutex writeMutex;
    std::vector<std::thread> workers;
    std::atomic<std::size_t> running{0};
    std::string frame;
    while (c.receive(frame)) {
        if (frame.empty()) break;
        if (frame[0] == kOpen && !handle) {
            Status s = kStatusObjectNameNotFound;
            handle = UserHandle::open(frame.substr(1), &s, true);
            std::string reply(1, kOpenReply);
            putU32(reply, static_cast<std::uint32_t>(s));
            std::lock_guard g(writeMutex);
            if (!c.send(reply)) break;
        } else if (frame[0] == kControl && handle && frame.size() >= 9) {
            // After the letter come the code at 1 and the output length at 5; the input starts at
            // 9.
            const std::uint32_t code = getU32(frame, 1);
            const std::uint32_t outLength = std::min(getU32(frame, 5), kMaxTransfer);
            std::string input = frame.substr(9);
            // Each control runs on its own, so that a pending one does not stop the
            // connection's end from being seen.
            ++running;
            // The frame's values are captured by copy because the loop reuses `frame`. The handle,
            // connection and mutex are captured by reference, which holds because the workers are
            // joined before this function returns.
            workers.emplace_back([&, code, outLength, input] {
                std::vector<std::uint8_t> out(outLength);
                std::uint32_t returned = 0;
                const Status s = handle->deviceControl(code, input.data(), static_cast<std::uint32_t>(input.size()),
                                                       out.data(), outLength, &returned);
                std::string reply(1, kControlReply);
                putU32(reply, static_cast<std::uint32_t>(s));
                putU32(reply, returned);
                // A driver may report more than the room it had; the bytes sent stop at the room,
                // while the count goes out as reported.
                reply.append(reinterpret_cast<const char*>(out.data()), std::min(returned, outLength));
                std::lock_guard g(writeMutex);
                // A client gone meanwhile ends its read loop on its own.
                static_cast<void>(c.send(reply));
                --running;
            });
        } else {
            break;
        }
    }
    if (handle) {
        // Controls that arrived before the end reach the driver first, so that closing
        // cancels them rather than refusing them.
        for (int i = 0; i < 1000 && running.load() > handle->pendingRequests(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Must come before the joins: a worker may sit in a pending control that ends by this
        // cancel. The wait above is bounded, 1000 rounds of 1 ms, so a control that does not
        // become pending cannot hold up the close for good.
        handle->close();
    }
    for (auto& w : workers) w.join();
}

}  // namespace

std::string kernelDeviceMapPath() { return platform::joinPath(platform::rootFolder("devices"), "kernel.map"); }

DeviceServer::DeviceServer() = default;

DeviceServer::~DeviceServer() { stop(); }

bool DeviceServer::start(std::string& error) {
    path_ = platform::joinPath(platform::runtimeFolder(), "kxkernel-" + std::to_string(getpid()) + ".dev");
    listener_ = platform::LocalListener::open(path_, error);
    if (!listener_) return false;
    // Serving starts before the path enters the map, so a client that finds the path can connect.
    listener_->serve(&serveConnection);
    platform::NamedSystemMutex m(kMapMutex);
    if (!m.lock()) {
        error = "the kernel device map is locked";
        return false;
    }
    std::vector<std::string> paths = readMap();
    // A process that ended without stop may have left an entry under the same process id; erasing
    // first keeps the path in the map once.
    paths.erase(std::remove(paths.begin(), paths.end(), path_), paths.end());
    paths.push_back(path_);
    writeMap(paths);
    m.unlock();
    return true;
}

// Does nothing when there is no listener, so the destructor may follow an explicit stop. The path
// leaves the map first, so that new clients stop finding it. If the lock fails the entry stays,
// and open passes over a socket it cannot connect to.
void DeviceServer::stop() {
    if (!listener_) return;
    {
        platform::NamedSystemMutex m(kMapMutex);
        if (m.lock()) {
            std::vector<std::string> paths = readMap();
            paths.erase(std::remove(paths.begin(), paths.end(), path_), paths.end());
            writeMap(paths);
            m.unlock();
        }
    }
    listener_->stop();
    listener_.reset();
}

RemoteDevice::RemoteDevice(std::unique_ptr<platform::LocalConnection> c) : connection_(std::move(c)) {}

RemoteDevice::~RemoteDevice() { close(); }

std::unique_ptr<RemoteDevice> RemoteDevice::open(const std::string& name, Status* status) {
    if (status) *status = kStatusObjectNameNotFound;
    for (const auto& path : readMap()) {
        std::string error;
        auto c = platform::LocalConnection::connect(path, error);
        if (!c) continue;
        std::string frame(1, kOpen);
        frame += name;
        std::string reply;
        // 5 bytes are the letter and the status. A host that does not answer properly is passed
        // over and leaves `status` as it was; a refusal is recorded and the next host tried, so
        // the last refusal is what the caller sees.
        if (!c->send(frame) || !c->receive(reply) || reply.size() < 5 || reply[0] != kOpenReply) continue;
        const auto s = static_cast<Status>(getU32(reply, 1));
        if (status) *status = s;
        if (succeeded(s)) return std::unique_ptr<RemoteDevice>(new RemoteDevice(std::move(c)));
    }
    return nullptr;
}

Status RemoteDevice::control(std::uint32_t code, const void* input, std::uint32_t inputLength, void* output,
                             std::uint32_t outputLength, std::uint32_t* returned) {
    // Held until the reply is in. Replies carry no request number, so a second control on the
    // connection could otherwise take the wrong one.
    std::lock_guard g(m_);
    if (returned) *returned = 0;
    if (!connection_ || inputLength > kMaxTransfer || outputLength > kMaxTransfer) return kStatusInvalidParameter;
    std::string frame(1, kControl);
    putU32(frame, code);
    putU32(frame, outputLength);
    if (input && inputLength) frame.append(static_cast<const char*>(input), inputLength);
    std::string reply;
    if (!connection_->send(frame)) return kStatusDeviceNotConnected;
    ++inFlight_;
    const bool answered = connection_->receive(reply);
    --inFlight_;
    if (!answered || reply.size() < 9 || reply[0] != kControlReply) return kStatusDeviceNotConnected;
    const auto s = static_cast<Status>(getU32(reply, 1));
    // Takes the smallest of the count reported, the caller's room and the bytes that came: 64
    // reported with 32 of room and 32 received copies 32.
    const std::uint32_t n = std::min<std::uint32_t>({getU32(reply, 5), outputLength,
                                                     static_cast<std::uint32_t>(reply.size() - 9)});
    if (output && n) std::memcpy(output, reply.data() + 9, n);
    if (returned) *returned = n;
    return s;
}

void RemoteDevice::close() {
    if (!connection_) return;
    // The host sees the end, closes the handle and answers a waiting control first.
    ::shutdown(connection_->fd(), SHUT_WR);
    // Taken after the shutdown, because a waiting control holds this lock. Locking first would
    // wait for an answer that may need the shutdown to come. The read side stays open so that this
    // answer still arrives.
    std::lock_guard g(m_);
    connection_->close();
    connection_.reset();
}

}  // namespace kernel
