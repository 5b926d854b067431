// Local endpoints between the suite's programs: a Unix-domain socket per endpoint, mode 0600,
// that serves only processes of the same user (checked on both ends with the peer's
// credentials), carrying length-prefixed frames.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class LocalConnection {
public:
    // Connects and checks that the other end belongs to this user; nullptr with a reason.
    static std::unique_ptr<LocalConnection> connect(const std::string& path, std::string& error);
    explicit LocalConnection(int fd);
    ~LocalConnection();
    LocalConnection(const LocalConnection&) = delete;
    LocalConnection& operator=(const LocalConnection&) = delete;

    [[nodiscard]] bool send(const std::string& frame);
    // false when the other end closed or sent something that is no frame.
    [[nodiscard]] bool receive(std::string& frame);
    uid_t peerUid() const { return uid_; }
    pid_t peerPid() const { return pid_; }
    void close();
    int fd() const { return fd_; }

    static constexpr std::size_t kMaxFrame = 16u << 20;

private:
    int fd_;
    uid_t uid_ = static_cast<uid_t>(-1);
    pid_t pid_ = 0;
};

class LocalListener {
public:
    using Handler = std::function<void(LocalConnection&)>;
    // Listens at the path (an old socket file there is replaced); nullptr with a reason.
    static std::unique_ptr<LocalListener> open(const std::string& path, std::string& error);
    ~LocalListener();
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    // Accepts on a thread of its own; each accepted peer of this user is served on a thread
    // of its own by the handler; other users' connections are closed at once.
    void serve(Handler handler);
    const std::string& path() const { return path_; }
    // Connections refused because the peer was another user.
    int refusedCount() const { return refused_.load(); }
    // Takes no more connections (the socket file goes); those accepted are served on.
    void closeListening();
    // Takes no more connections and ends the ones being served.
    void stop();

private:
    LocalListener(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> closed_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<int> refused_{0};
    std::thread acceptor_;
    std::mutex m_;
    std::vector<std::thread> workers_;
    std::vector<int> open_;
};

// Whether a socket's peer runs as this process's user.
bool peerIsSameUser(int fd, uid_t* uid = nullptr, pid_t* pid = nullptr);

}  // namespace platform
