#include "platform/base/named_event.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/paths.h"
#include "platform/base/system_error.h"

namespace platform {

namespace {

constexpr char kSetMessage = 'S';

bool fillAddress(const std::string& path, sockaddr_un& a) {
    a = sockaddr_un{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Sends one datagram to a holder; false when nobody holds that socket any more.
bool tell(int fd, const std::string& path, char message) {
    sockaddr_un a;
    if (!fillAddress(path, a)) return false;
    for (;;) {
        if (sendto(fd, &message, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 1) return true;
        if (errno == EINTR) continue;
        // A full queue means the holder has a set waiting already: the event is set.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

std::vector<std::string> holders(const std::string& folder) {
    std::vector<std::string> r;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') r.push_back(joinPath(folder, e->d_name));
        closedir(d);
    }
    return r;
}

std::atomic<unsigned> g_holderCount{0};

}  // namespace

std::string NamedEvent::folderFor(std::string_view name) {
    return joinPath(joinPath(runtimeFolder(), "events"), escapeFileName(name));
}

NamedEvent::NamedEvent(std::string name, bool manualReset, bool initiallySet)
    : Event(manualReset, initiallySet), name_(std::move(name)), folder_(folderFor(name_)) {}

std::unique_ptr<NamedEvent> NamedEvent::create(std::string_view name, bool manualReset, bool initiallySet,
                                               int& error) {
    error = kErrorSuccess;
    if (name.empty()) {
        error = kErrorInvalidParameter;
        return nullptr;
    }
    std::unique_ptr<NamedEvent> e(new NamedEvent(std::string(name), manualReset, initiallySet));
    ensureFolder(joinPath(runtimeFolder(), "events"));
    if (mkdir(e->folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        error = systemErrorFromErrno(errno);
        return nullptr;
    }
    struct stat st{};
    if (lstat(e->folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = kErrorInvalidHandle;  // the name stands for something else
        return nullptr;
    }
    e->own_ = joinPath(e->folder_, std::to_string(getpid()) + "." + std::to_string(g_holderCount++));
    sockaddr_un a;
    if (!fillAddress(e->own_, a)) {
        error = kErrorInvalidParameter;
        return nullptr;
    }
    e->fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (e->fd_ < 0) {
        error = systemErrorFromErrno(errno);
        return nullptr;
    }
    unlink(e->own_.c_str());  // a holder of an earlier process of this id that died
    if (bind(e->fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        error = systemErrorFromErrno(errno);
        close(e->fd_);
        e->fd_ = -1;
        return nullptr;
    }
    e->listener_ = std::thread([p = e.get()] { p->listen(); });
    return e;
}

NamedEvent::~NamedEvent() {
    if (fd_ < 0) return;
    closing_ = true;
    tell(fd_, own_, 0);  // wakes the listener
    if (listener_.joinable()) listener_.join();
    close(fd_);
    unlink(own_.c_str());  // the name's folder stays: another process may be joining it
}

void NamedEvent::set() {
    for (const std::string& h : holders(folder_)) {
        if (h == own_) continue;
        // A socket nobody receives on is left by a holder that died.
        if (!tell(fd_, h, kSetMessage)) unlink(h.c_str());
    }
    Event::set();
}

void NamedEvent::listen() {
    char message = 0;
    while (!closing_) {
        const ssize_t n = recv(fd_, &message, 1, 0);
        if (closing_) return;
        if (n == 1 && message == kSetMessage) Event::set();
        else if (n < 0 && errno != EINTR) return;
    }
}

}  // namespace platform
